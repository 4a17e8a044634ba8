#include "app/settings.h"
#include "install/download.h"
#include "install/installer.h"
#include "install/requestconventions.h"
#include "localmods/installmarker.h"
#include "testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QByteArray zipBytes = QByteArray::fromHex("504B0304") + QByteArray("zip payload", 11);
const QByteArray sevenZipBytes = QByteArray::fromHex("377ABCAF271C0004") + QByteArray("7z payload");
const QByteArray rarBytes = QByteArray::fromHex("526172211A0700") + QByteArray("rar payload");

FakeResponse answer(const QByteArray &body, const QList<QPair<QByteArray, QByteArray>> &headers = {},
                    int status = 200)
{
    FakeResponse response;
    response.status = status;
    response.body = body;
    response.headers = headers;
    return response;
}

QPair<QByteArray, QByteArray> header(const char *name, const QByteArray &value)
{
    return qMakePair(QByteArray(name), value);
}

RepoMod singleEntry(const QString &url, const QString &fileName = QString(),
                    const QString &sha256 = QString())
{
    RepoMod mod;
    mod.id = QStringLiteral("77");
    mod.name = QStringLiteral("Ferro Lok");
    mod.version = QStringLiteral("1.2");
    mod.downloadUrl = url;
    mod.fileName = fileName;
    mod.sha256 = sha256;
    mod.repositoryName = QStringLiteral("Trackhaven");
    mod.repositoryJsonUrl = QStringLiteral("https://example.invalid/repo.json");
    return mod;
}

RepoModPart part(const QString &url, const QString &fileName, const QString &sha256 = QString())
{
    RepoModPart volume;
    volume.url = url;
    volume.fileName = fileName;
    volume.sha256 = sha256;
    return volume;
}

QString sha256Of(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// Every file below folder, relative to it, sorted.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// Answers every request with a fixed raw response, and a moment later with its tail. Without closing, a
// response shorter than its announced length stalls the transfer: only a cancel or a time-out ends it.
// Closing after a response without a length gives a body of unknown size.
class RawHttpServer
{
public:
    RawHttpServer(const QByteArray &response, const QByteArray &tail, bool close)
    {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this, response, tail, close] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, response, tail, close] {
                    socket->readAll();
                    socket->write(response);
                    QTimer::singleShot(300, socket, [socket, tail, close] {
                        socket->write(tail);
                        if (close)
                            socket->disconnectFromHost();
                    });
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost, 0);
    }
    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()) + path;
    }

private:
    QTcpServer m_server;
};

} // namespace

class DownloadTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void cleansHostileFileNames_data();
    void cleansHostileFileNames();
    void readsContentDisposition_data();
    void readsContentDisposition();
    void correctsExtensionFromContent_data();
    void correctsExtensionFromContent();
    void findsMissingVolumes_data();
    void findsMissingVolumes();
    void computesProgress_data();
    void computesProgress();
    void buildsImageReferer_data();
    void buildsImageReferer();

    void sendsHeadersPerRequestKind_data();
    void sendsHeadersPerRequestKind();
    void setsAttributesPerRequestKind_data();
    void setsAttributesPerRequestKind();

    void downloadsSingleArchive_data();
    void downloadsSingleArchive();
    void keepsHostileNamesInsideTheFolder_data();
    void keepsHostileNamesInsideTheFolder();
    void namesRealArchivesByContent();
    void downloadsMultiPartSet();
    void refusesFailedDownloads_data();
    void refusesFailedDownloads();
    void refusesIncompleteSetAfterDownloading();
    void checksSha256();
    void reportsProgress();
    void cancelsStalledDownload();
    void cancelsBeforeTheFirstRequest();
    void explainsTimeouts();
    void reportsUnsavableFile();

    void fetchesBytes();
    void fetchSendsTokenOnlyWhenAskedAndStored();
    void fetchKeepsTokenOnItsOwnSite();
    void fetchRefusesBadRedirects();

    void writesRepositoryMarker();

private:
    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<QTemporaryDir> m_download;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

void DownloadTest::init()
{
    m_env = std::make_unique<TestEnvironment>();
    // The download folder lies one level down, so anything written beside it would show up in its parent.
    m_download = std::make_unique<QTemporaryDir>(m_env->makeDir(QStringLiteral("tmp")) + "/dl-XXXXXX");
    QVERIFY(m_download->isValid());
    m_manager = std::make_unique<QNetworkAccessManager>();
}

void DownloadTest::cleanup()
{
    m_manager.reset();
    m_download.reset();
    m_env.reset();
}

void DownloadTest::cleansHostileFileNames_data()
{
    QTest::addColumn<QString>("candidate");
    QTest::addColumn<QString>("expected");

    QTest::newRow("parent folders") << "../../escape.zip"
                                    << "escape.zip";
    QTest::newRow("backslash parents") << "..\\..\\escape.zip"
                                       << "escape.zip";
    QTest::newRow("absolute unix") << "/etc/cron.d/job"
                                   << "job";
    QTest::newRow("absolute windows") << "C:\\Windows\\System32\\evil.dll"
                                      << "evil.dll";
    QTest::newRow("drive relative") << "C:evil.zip"
                                    << "C_evil.zip";
    QTest::newRow("reserved characters") << "mod<1>|\"?*.zip"
                                         << "mod_1_____.zip";
    QTest::newRow("control characters") << QStringLiteral("mo\x01\td\x7f.zip") << "mo__d_.zip";
    QTest::newRow("direction override") << QStringLiteral("evil\u202Egpj.exe") << "evil_gpj.exe";
    QTest::newRow("dot dot") << ".."
                             << "";
    QTest::newRow("ends in dot dot") << "files/.."
                                     << "";
    QTest::newRow("trailing separator") << "files/"
                                        << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blanks") << "   "
                            << "";
    QTest::newRow("only dots and blanks") << ". . ."
                                          << "";
    QTest::newRow("trailing dots and blanks") << "mod.zip. . "
                                              << "mod.zip";
    QTest::newRow("device name") << "NUL.zip"
                                 << "_NUL.zip";
    QTest::newRow("device-like word") << "console.zip"
                                      << "console.zip";
    QTest::newRow("umlauts") << "Grüne Lok.7z"
                             << "Grüne Lok.7z";
}

void DownloadTest::cleansHostileFileNames()
{
    QFETCH(QString, candidate);
    QFETCH(QString, expected);
    QCOMPARE(cleanDownloadFileName(candidate), expected);
}

void DownloadTest::readsContentDisposition_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QString>("expected");

    QTest::newRow("quoted") << QByteArray("attachment; filename=\"Mod Pack.zip\"") << "Mod Pack.zip";
    QTest::newRow("extended utf-8") << QByteArray("attachment; filename*=UTF-8''Gr%C3%BCne%20Lok.7z")
                                    << "Grüne Lok.7z";
    QTest::newRow("unquoted, parameters after it")
        << QByteArray("attachment; filename=pack.7z; size=3") << "pack.7z";
    QTest::newRow("upper case") << QByteArray("ATTACHMENT; FILENAME=\"A.RAR\"") << "A.RAR";
    QTest::newRow("parent folders") << QByteArray("attachment; filename=\"../../escape.zip\"")
                                    << "escape.zip";
    QTest::newRow("encoded parent folders")
        << QByteArray("attachment; filename*=UTF-8''..%2F..%2Fescape.zip") << "escape.zip";
    QTest::newRow("encoded backslashes")
        << QByteArray("attachment; filename=\"..%5C..%5Cescape.zip\"") << "escape.zip";
    QTest::newRow("encoded nul") << QByteArray("attachment; filename=\"a%00b.zip\"") << "a_b.zip";
    QTest::newRow("dot dot") << QByteArray("attachment; filename=\"..\"") << "";
    QTest::newRow("empty quotes") << QByteArray("attachment; filename=\"\"") << "";
    QTest::newRow("no file name") << QByteArray("inline") << "";
}

void DownloadTest::readsContentDisposition()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, expected);
    QCOMPARE(contentDispositionFileName(header), expected);
}

void DownloadTest::correctsExtensionFromContent_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no extension, zip bytes") << "mod" << zipBytes << "zip"
                                             << "mod.zip";
    QTest::newRow("zip name, 7z bytes") << "mod.zip" << sevenZipBytes << "7z"
                                        << "mod.7z";
    QTest::newRow("7z name, rar bytes") << "mod.7z" << rarBytes << "rar"
                                        << "mod.rar";
    QTest::newRow("volume name kept") << "mod.part2.rar" << zipBytes << "zip"
                                      << "mod.part2.rar";
    QTest::newRow("numbered volume kept") << "mod.7z.002" << QByteArray("xxxxxxxx") << ""
                                          << "mod.7z.002";
    QTest::newRow("nothing known") << "mod" << QByteArray("plain text") << ""
                                   << "mod.zip";
    QTest::newRow("unknown bytes keep extension") << "mod.exe" << QByteArray("MZ......") << ""
                                                  << "mod.exe";
    QTest::newRow("case of matching extension") << "Mod.ZIP" << zipBytes << "zip"
                                                << "Mod.ZIP";
    QTest::newRow("empty zip archive") << "empty" << QByteArray::fromHex("504B0506") << "zip"
                                       << "empty.zip";
    QTest::newRow("short 7z signature") << "short" << QByteArray::fromHex("377ABCAF27") << ""
                                        << "short.zip";
    QTest::newRow("rar signature needs 7 bytes") << "r.bin" << QByteArray::fromHex("526172211A07") << ""
                                                 << "r.bin";
    QTest::newRow("only an extension") << ".zip" << sevenZipBytes << "7z"
                                       << ".zip.7z";
}

void DownloadTest::correctsExtensionFromContent()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, head);
    QFETCH(QString, type);
    QFETCH(QString, expected);
    QCOMPARE(sniffArchiveType(head), type);
    QCOMPARE(withArchiveExtension(name, type), expected);
}

void DownloadTest::findsMissingVolumes_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("missing");

    QTest::newRow("gap in part set") << QStringList{"x.part1.rar", "x.part3.rar"} << "x.part1.rar" << 2;
    QTest::newRow("complete part set") << QStringList{"x.part1.rar", "x.part2.rar"} << "x.part1.rar" << 0;
    QTest::newRow("first volume missing") << QStringList{"x.part2.rar", "x.part3.rar"} << "x.part2.rar" << 1;
    QTest::newRow("numbered set") << QStringList{"x.7z.001", "x.7z.002", "x.7z.004"} << "x.7z.001" << 3;
    QTest::newRow("old-style set") << QStringList{"x.rar", "x.r00", "x.r02"} << "x.rar" << 3;
    QTest::newRow("other set ignored") << QStringList{"x.part1.rar", "y.part3.rar"} << "x.part1.rar" << 0;
    QTest::newRow("declared names in folders")
        << QStringList{"a/x.part1.rar", "b\\x.part3.rar"} << "x.part1.rar" << 2;
    QTest::newRow("single archive") << QStringList{"x.zip", "y.zip"} << "x.zip" << 0;
    QTest::newRow("one volume") << QStringList{"x.part2.rar"} << "x.part2.rar" << 0;
    QTest::newRow("absurd number") << QStringList{"x.part1.rar", "x.part2000000000.rar"} << "x.part1.rar"
                                   << 2;
}

void DownloadTest::findsMissingVolumes()
{
    QFETCH(QStringList, names);
    QFETCH(QString, first);
    QFETCH(int, missing);
    QList<RepoModPart> volumes;
    for (const QString &name : std::as_const(names))
        volumes.append(part(QStringLiteral("http://127.0.0.1/") + name, name));
    QCOMPARE(firstMissingVolume(volumes, first), missing);
}

void DownloadTest::computesProgress_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("received");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("format");

    const qint64 mib = 1048576;
    QTest::newRow("single, half") << 0 << 1 << mib << 2 * mib << false << 50 << "1.0 / 2.0 MiB  (%p%)";
    QTest::newRow("single, unknown size") << 0 << 1 << mib << qint64(-1) << true << 0 << "Download läuft…";
    QTest::newRow("part 2 of 4 at half")
        << 1 << 4 << mib / 2 << mib << false << 37 << "Teil 2/4: 0.5 / 1.0 MiB  (%p%)";
    QTest::newRow("part 3 of 3, unknown")
        << 2 << 3 << qint64(10) << qint64(0) << true << 0 << "Teil 3/3 wird heruntergeladen…";
    QTest::newRow("more than announced")
        << 0 << 1 << 3 * mib << mib << false << 100 << "3.0 / 1.0 MiB  (%p%)";
    QTest::newRow("last part done") << 3 << 4 << mib << mib << false << 100
                                    << "Teil 4/4: 1.0 / 1.0 MiB  (%p%)";
    QTest::newRow("start of part 2 of 3")
        << 1 << 3 << qint64(0) << mib << false << 33 << "Teil 2/3: 0.0 / 1.0 MiB  (%p%)";
}

void DownloadTest::computesProgress()
{
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(qint64, received);
    QFETCH(qint64, total);
    QFETCH(bool, busy);
    QFETCH(int, value);
    QFETCH(QString, format);

    const DownloadProgress progress = volumeProgress(QStringLiteral("Lok"), index, count, received, total);
    QCOMPARE(progress.busy, busy);
    QCOMPARE(progress.value, value);
    QCOMPARE(progress.format, format);
    QCOMPARE(progress.label, count < 2
                                 ? QStringLiteral("Download: Lok")
                                 : QStringLiteral("Download: Lok (Teil %1/%2)").arg(index + 1).arg(count));
    if (count == 1) {
        const DownloadProgress fetch = fetchProgress(received, total);
        QCOMPARE(fetch.format, format);
        QCOMPARE(fetch.value, value);
        QVERIFY(fetch.label.isEmpty());
    }
}

void DownloadTest::buildsImageReferer_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("referer");
    QTest::addColumn<QString>("expected");

    QTest::newRow("given referer, trimmed") << "https://img.example.com/a.png"
                                            << "  https://site.example/mod/5  "
                                            << "https://site.example/mod/5";
    QTest::newRow("root of the image site") << "https://img.example.com/x/a.png?s=1#f"
                                            << ""
                                            << "https://img.example.com/";
    QTest::newRow("port kept") << "http://127.0.0.1:8080/a.png"
                               << " "
                               << "http://127.0.0.1:8080/";
    QTest::newRow("credentials dropped") << "https://user:secret@img.example.com/a.png"
                                         << ""
                                         << "https://img.example.com/";
    QTest::newRow("no url") << ""
                            << ""
                            << "";
    QTest::newRow("relative url") << "images/a.png"
                                  << ""
                                  << "";
}

void DownloadTest::buildsImageReferer()
{
    QFETCH(QString, url);
    QFETCH(QString, referer);
    QFETCH(QString, expected);
    QCOMPARE(imageReferer(url, referer), expected);
    QNetworkRequest request(requestUrl(url));
    applyImageRequestHeaders(request, url, referer);
    QCOMPARE(QString::fromUtf8(request.rawHeader("Referer")), expected);
    QCOMPARE(request.hasRawHeader("Referer"), !expected.isEmpty());
}

void DownloadTest::sendsHeadersPerRequestKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("hasBody");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QStringList>("expected"); // "name: value", names in lower case
    QTest::addColumn<QStringList>("absent");

    const QString agent = QStringLiteral("user-agent: Trackhaven-FX3-Mod-Manager/0.5.38");
    QTest::newRow("catalog document")
        << int(RequestKind::CatalogDocument) << false << ""
        << QStringList{agent, "cache-control: no-cache", "pragma: no-cache"} << QStringList{"authorization"};
    QTest::newRow("archive volume") << int(RequestKind::ArchiveVolume) << false << "" << QStringList{agent}
                                    << QStringList{"cache-control", "authorization", "referer"};
    QTest::newRow("mod.io file with token")
        << int(RequestKind::ModIoFile) << false << "tok-1"
        << QStringList{agent, "accept: application/octet-stream,*/*;q=0.8", "authorization: Bearer tok-1"}
        << QStringList{};
    QTest::newRow("mod.io file without token")
        << int(RequestKind::ModIoFile) << false << "" << QStringList{agent} << QStringList{"authorization"};
    QTest::newRow("entry page") << int(RequestKind::EntryPage) << false << "" << QStringList{agent}
                                << QStringList{"cache-control", "authorization"};
    QTest::newRow("mod.io api post") << int(RequestKind::ModIoApi) << true << "tok-2"
                                     << QStringList{agent,
                                                    "accept: application/json",
                                                    "accept-language: de-DE,de;q=0.9,en;q=0.8",
                                                    "x-modio-platform: windows",
                                                    "x-modio-portal: steam",
                                                    "authorization: Bearer tok-2",
                                                    "content-type: application/x-www-form-urlencoded"}
                                     << QStringList{};
    QTest::newRow("mod.io api get with key")
        << int(RequestKind::ModIoApi) << false << "" << QStringList{agent, "x-modio-portal: steam"}
        << QStringList{"authorization", "content-type"};
    QTest::newRow("community reports post")
        << int(RequestKind::CommunityReports) << true << ""
        << QStringList{"user-agent: FX3ModManager/0.5.38", "accept: application/json",
                       "content-type: application/json"}
        << QStringList{"authorization"};
    QTest::newRow("community reports get")
        << int(RequestKind::CommunityReports) << false << ""
        << QStringList{"user-agent: FX3ModManager/0.5.38", "accept: application/json"}
        << QStringList{"content-type"};
    QTest::newRow("preview image elsewhere")
        << int(RequestKind::PreviewImage) << false << ""
        << QStringList{"user-agent: Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, "
                       "like Gecko) "
                       "Chrome/136.0 Safari/537.36",
                       "accept: image/avif,image/webp,image/apng,image/svg+xml,image/*,*/*;q=0.8",
                       "accept-language: de-DE,de;q=0.9,en;q=0.8",
                       "referer: https://site.example/mod/5",
                       "cache-control: no-cache",
                       "connection: close"}
        << QStringList{"authorization"};
}

void DownloadTest::sendsHeadersPerRequestKind()
{
    QFETCH(int, kind);
    QFETCH(bool, hasBody);
    QFETCH(QString, token);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, absent);

    FakeHttpServer server;
    QVERIFY(server.isListening());
    server.setResponse("/r", 200, "ok");
    RequestExtras extras;
    extras.hasBody = hasBody;
    extras.bearerToken = token;
    extras.referer = QStringLiteral("https://site.example/mod/5");
    const QNetworkRequest request = buildRequest(RequestKind(kind), server.url(QStringLiteral("/r")), extras);
    QNetworkReply *reply = hasBody ? m_manager->post(request, QByteArray("a=1")) : m_manager->get(request);
    QTRY_VERIFY(reply->isFinished());
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    reply->deleteLater();

    QCOMPARE(server.requests().size(), 1);
    const RecordedRequest recorded = server.requests().first();
    for (const QString &line : std::as_const(expected)) {
        const QByteArray name = line.section(QStringLiteral(": "), 0, 0).toUtf8();
        const QByteArray value = line.section(QStringLiteral(": "), 1).toUtf8();
        QVERIFY2(recorded.headers.contains(name), name.constData());
        QCOMPARE(recorded.headers.value(name), value);
    }
    for (const QString &name : std::as_const(absent))
        QVERIFY2(!recorded.headers.contains(name.toUtf8()), qPrintable(name));
}

void DownloadTest::setsAttributesPerRequestKind_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("timeout");
    QTest::addColumn<int>("cacheControl"); // -1: not set
    QTest::addColumn<int>("http2");        // -1: not set, else 0/1

    QTest::newRow("catalog") << int(RequestKind::CatalogDocument) << "https://a.example/r.json"
                             << catalogTimeoutMs << int(QNetworkRequest::AlwaysNetwork) << -1;
    QTest::newRow("archive") << int(RequestKind::ArchiveVolume) << "https://a.example/x.zip"
                             << archiveStallTimeoutMs << -1 << -1;
    QTest::newRow("mod.io file") << int(RequestKind::ModIoFile) << "https://a.example/x.zip" << 180000 << -1
                                 << -1;
    QTest::newRow("entry page") << int(RequestKind::EntryPage) << "https://a.example/e/1/"
                                << entryPageTimeoutMs << -1 << -1;
    QTest::newRow("mod.io api") << int(RequestKind::ModIoApi) << "https://g-73160.modapi.io/v1/games" << 30000
                                << -1 << -1;
    QTest::newRow("reports") << int(RequestKind::CommunityReports) << "https://a.example/r.php"
                             << communityReportsTimeoutMs << -1 << -1;
    QTest::newRow("image on mod.io cdn") << int(RequestKind::PreviewImage) << "https://thumb.modcdn.io/a.png"
                                         << 15000 << int(QNetworkRequest::PreferCache) << 1;
    QTest::newRow("image on mod.io") << int(RequestKind::PreviewImage) << "https://image.mod.io/a.png"
                                     << 15000 << int(QNetworkRequest::PreferCache) << 1;
    QTest::newRow("image elsewhere") << int(RequestKind::PreviewImage) << "https://img.example.com/a.png"
                                     << 15000 << -1 << 0;
}

void DownloadTest::setsAttributesPerRequestKind()
{
    QFETCH(int, kind);
    QFETCH(QString, url);
    QFETCH(int, timeout);
    QFETCH(int, cacheControl);
    QFETCH(int, http2);

    const QNetworkRequest request = buildRequest(RequestKind(kind), url);
    QCOMPARE(request.url(), QUrl(url));
    QCOMPARE(request.attribute(QNetworkRequest::RedirectPolicyAttribute).toInt(),
             int(QNetworkRequest::NoLessSafeRedirectPolicy));
    QCOMPARE(request.transferTimeout(), timeout);
    const QVariant cache = request.attribute(QNetworkRequest::CacheLoadControlAttribute);
    QCOMPARE(cache.isValid() ? cache.toInt() : -1, cacheControl);
    const QVariant allowed = request.attribute(QNetworkRequest::Http2AllowedAttribute);
    QCOMPARE(allowed.isValid() ? int(allowed.toBool()) : -1, http2);
}

void DownloadTest::downloadsSingleArchive_data()
{
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("savedAs");

    QTest::newRow("declared name") << "Lok.zip" << QByteArray("/f/1")
                                   << QByteArray("attachment; filename=other.zip") << zipBytes << "Lok.zip";
    QTest::newRow("content disposition")
        << "" << QByteArray("/f/1") << QByteArray("attachment; filename=\"Pack 2.7z\"") << sevenZipBytes
        << "Pack 2.7z";
    QTest::newRow("url segment, decoded")
        << "" << QByteArray("/files/Gr%C3%BCn%20Pack.7z") << QByteArray() << sevenZipBytes << "Grün Pack.7z";
    QTest::newRow("entry name, zip content")
        << "" << QByteArray("/files/") << QByteArray() << zipBytes << "Ferro Lok.zip";
    QTest::newRow("declared zip, 7z content")
        << "mod.zip" << QByteArray("/f/1") << QByteArray() << sevenZipBytes << "mod.7z";
    QTest::newRow("no extension, unknown content")
        << "mod" << QByteArray("/f/1") << QByteArray() << QByteArray("?") << "mod.zip";
}

void DownloadTest::downloadsSingleArchive()
{
    QFETCH(QString, declared);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, disposition);
    QFETCH(QByteArray, body);
    QFETCH(QString, savedAs);

    FakeHttpServer server;
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!disposition.isEmpty())
        headers.append(header("Content-Disposition", disposition));
    server.setResponse(QUrl::fromPercentEncoding(path).toUtf8(), answer(body, headers));
    server.setResponse(path, answer(body, headers));

    QString first;
    QString error;
    const RepoMod entry = singleEntry(server.url(QString::fromLatin1(path)), declared);
    QVERIFY2(downloadRepositoryArchives(*m_manager, entry, m_download->path(), {}, &first, &error),
             qPrintable(error));
    QCOMPARE(first, QDir(m_download->path()).filePath(savedAs));
    QCOMPARE(readTestFile(first), body);
    QCOMPARE(filesBelow(m_download->path()), QStringList{savedAs});
}

void DownloadTest::keepsHostileNamesInsideTheFolder_data()
{
    QTest::addColumn<QString>("declared");
    QTest::addColumn<QString>("entryName");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<QString>("savedAs");

    QTest::newRow("declared parents") << "../../escape.zip"
                                      << "Lok" << QByteArray("/f") << QByteArray() << "escape.zip";
    QTest::newRow("disposition parents")
        << ""
        << "Lok" << QByteArray("/f") << QByteArray("attachment; filename=\"../../escape.zip\"")
        << "escape.zip";
    QTest::newRow("disposition dot dot")
        << ""
        << "Lok" << QByteArray("/dl/pack.zip") << QByteArray("attachment; filename=\"..\"") << "pack.zip";
    QTest::newRow("url encoded parents")
        << ""
        << "Lok" << QByteArray("/f/..%2F..%2Fescape.zip") << QByteArray() << "escape.zip";
    QTest::newRow("entry name with folders")
        << ""
        << "../../Escape" << QByteArray("/dl/") << QByteArray() << "Escape.zip";
    QTest::newRow("entry name of dots") << ""
                                        << ".." << QByteArray("/dl/") << QByteArray() << "download.zip";
    QTest::newRow("device name") << ""
                                 << "Lok" << QByteArray("/f")
                                 << QByteArray("attachment; filename=\"CON.zip\"") << "_CON.zip";
}

void DownloadTest::keepsHostileNamesInsideTheFolder()
{
    QFETCH(QString, declared);
    QFETCH(QString, entryName);
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, disposition);
    QFETCH(QString, savedAs);

    FakeHttpServer server;
    server.setHandler([&](const RecordedRequest &, FakeResponse *response) {
        *response = answer(zipBytes);
        if (!disposition.isEmpty())
            response->headers.append(header("Content-Disposition", disposition));
        return true;
    });
    RepoMod entry = singleEntry(server.url(QString::fromLatin1(path)), declared);
    entry.name = entryName;
    const QString parent = QFileInfo(m_download->path()).absolutePath();
    const QStringList before = filesBelow(parent);

    QString first;
    QString error;
    QVERIFY2(downloadRepositoryArchives(*m_manager, entry, m_download->path(), {}, &first, &error),
             qPrintable(error));
    QCOMPARE(first, QDir(m_download->path()).filePath(savedAs));
    QCOMPARE(filesBelow(m_download->path()), QStringList{savedAs});
    QStringList after = filesBelow(parent);
    after.removeAll(QDir(parent).relativeFilePath(first));
    QCOMPARE(after, before);
    QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/escape.zip")));
}

void DownloadTest::namesRealArchivesByContent()
{
    const QString sevenZip = QStandardPaths::findExecutable(QStringLiteral("7zz"));
    if (sevenZip.isEmpty())
        QSKIP("7zz is not installed");
    const QString source = m_env->makeDir(QStringLiteral("src/Ferro Lok"));
    QVERIFY(
        writeTestFile(source + "/mod.lua", "function data() return { info = { name = 'Ferro Lok' } } end\n"));
    auto pack = [&](const QString &type, const QString &name) {
        QProcess process;
        process.setWorkingDirectory(QFileInfo(source).absolutePath());
        process.start(sevenZip, {"a", "-t" + type, m_env->root() + "/" + name, "Ferro Lok"});
        return process.waitForFinished(60000) && process.exitCode() == 0
                   ? readTestFile(m_env->root() + "/" + name)
                   : QByteArray();
    };
    const QByteArray real7z = pack(QStringLiteral("7z"), QStringLiteral("a.7z"));
    const QByteArray realZip = pack(QStringLiteral("zip"), QStringLiteral("a.zip"));
    QVERIFY(!real7z.isEmpty() && !realZip.isEmpty());

    FakeHttpServer server;
    server.setResponse("/seven", answer(real7z));
    server.setResponse("/zip", answer(realZip));
    const QList<QPair<RepoMod, QString>> cases = {
        {singleEntry(server.url("/seven"), "Ferro.zip"), "Ferro.7z"},
        {singleEntry(server.url("/zip"), "Ferro Lok"), "Ferro Lok.zip"}};
    for (const auto &[entry, savedAs] : cases) {
        QTemporaryDir folder(m_env->root() + "/real-XXXXXX");
        QString first;
        QString error;
        QVERIFY2(downloadRepositoryArchives(*m_manager, entry, folder.path(), {}, &first, &error),
                 qPrintable(error));
        QCOMPARE(QFileInfo(first).fileName(), savedAs);
        QProcess test;
        test.start(sevenZip, {"t", first});
        QVERIFY(test.waitForFinished(60000));
        QCOMPARE(test.exitCode(), 0);
    }
}

void DownloadTest::downloadsMultiPartSet()
{
    FakeHttpServer server;
    // The server names every volume differently; volume names of a set are kept as the repository declares
    // them, even where the content would suggest another extension.
    const QByteArray first = rarBytes + "1";
    server.setResponse("/v/1",
                       answer(first, {header("Content-Disposition", "attachment; filename=other.rar")}));
    server.setResponse("/v/2", answer("second volume"));
    server.setResponse("/v/3", answer(zipBytes));
    RepoMod entry = singleEntry(QString());
    entry.parts = {part(server.url("/v/1"), "Pack.part1.rar", sha256Of(first)),
                   part(server.url("/v/2"), "Pack.part2.rar"), part(server.url("/v/3"), "Pack.part3.rar")};

    QList<DownloadProgress> events;
    DownloadCallbacks callbacks;
    callbacks.progress = [&events](const DownloadProgress &progress) {
        events.append(progress);
    };
    QString firstPath;
    QString error;
    QVERIFY2(downloadRepositoryArchives(*m_manager, entry, m_download->path(), callbacks, &firstPath, &error),
             qPrintable(error));
    QCOMPARE(firstPath, QDir(m_download->path()).filePath("Pack.part1.rar"));
    QCOMPARE(filesBelow(m_download->path()),
             (QStringList{"Pack.part1.rar", "Pack.part2.rar", "Pack.part3.rar"}));
    QCOMPARE(readTestFile(m_download->path() + "/Pack.part3.rar"), zipBytes);

    // Each volume starts at its share of the bar and ends at the next one.
    QStringList starts;
    for (const DownloadProgress &event : std::as_const(events)) {
        if (event.total == 0 && !event.busy)
            starts.append(QStringLiteral("%1 %2 %3").arg(event.value).arg(event.format, event.label));
    }
    QCOMPARE(starts, (QStringList{"0 Teil 1/3: %p% Download: Ferro Lok (Teil 1/3)",
                                  "33 Teil 2/3: %p% Download: Ferro Lok (Teil 2/3)",
                                  "66 Teil 3/3: %p% Download: Ferro Lok (Teil 3/3)"}));
    QCOMPARE(events.last().value, 100);
    QVERIFY(events.last().format.startsWith(QLatin1String("Teil 3/3: ")));
}

void DownloadTest::refusesFailedDownloads_data()
{
    QTest::addColumn<int>("volumes");
    QTest::addColumn<int>("failingVolume");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message"); // prefix of the error text

    QTest::newRow("single, not found") << 1 << 0 << 404 << QByteArray("gone") << "Download fehlgeschlagen: ";
    QTest::newRow("single, server error")
        << 1 << 0 << 500 << QByteArray("oops") << "Download fehlgeschlagen: ";
    QTest::newRow("single, empty body")
        << 1 << 0 << 200 << QByteArray() << "Der Server hat eine leere Datei geliefert.";
    QTest::newRow("part 2 of 3, not found")
        << 3 << 1 << 404 << QByteArray() << "Download von Archivteil 2/3 fehlgeschlagen (Set.part2.rar): ";
    QTest::newRow("part 3 of 3, empty body")
        << 3 << 2 << 200 << QByteArray() << "Der Server hat für Archivteil 3/3 eine leere Datei geliefert.";
    QTest::newRow("connection dropped") << 1 << 0 << -1 << QByteArray() << "Download fehlgeschlagen: ";
}

void DownloadTest::refusesFailedDownloads()
{
    QFETCH(int, volumes);
    QFETCH(int, failingVolume);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);

    FakeHttpServer server;
    RepoMod entry = singleEntry(server.url("/v/0"), "Set.zip");
    for (int i = 0; i < volumes; ++i) {
        const QByteArray path = "/v/" + QByteArray::number(i);
        FakeResponse response = answer(rarBytes);
        if (i == failingVolume) {
            response = answer(body, {}, status);
            response.dropConnection = status < 0;
        }
        server.setResponse(path, response);
        if (volumes > 1)
            entry.parts.append(
                part(server.url(QString::fromLatin1(path)), QStringLiteral("Set.part%1.rar").arg(i + 1)));
    }
    QString first = QStringLiteral("stale");
    QString error;
    QVERIFY(!downloadRepositoryArchives(*m_manager, entry, m_download->path(), {}, &first, &error));
    QVERIFY2(error.startsWith(message), qPrintable(error));
    QVERIFY(first.isEmpty());
    // Nothing after the failing volume is requested.
    for (const RecordedRequest &request : server.requests())
        QVERIFY2(request.path.mid(3).toInt() <= failingVolume, request.path.constData());
    for (const QString &file : filesBelow(m_download->path()))
        QVERIFY2(!file.endsWith(QLatin1String(".part")), qPrintable(file));
}

void DownloadTest::refusesIncompleteSetAfterDownloading()
{
    FakeHttpServer server;
    server.setResponse("/x1", answer(rarBytes));
    server.setResponse("/x3", answer(rarBytes));
    RepoMod entry = singleEntry(QString());
    entry.parts = {part(server.url("/x1"), "x.part1.rar"), part(server.url("/x3"), "x.part3.rar")};
    QString error;
    QString first;
    QVERIFY(!downloadRepositoryArchives(*m_manager, entry, m_download->path(), {}, &first, &error));
    QCOMPARE(error,
             QStringLiteral(
                 "Das Repository liefert ein unvollständiges mehrteiliges Archiv. Archivteil 2 fehlt."));
    QCOMPARE(server.requests().size(), 2);

    // An entry without any download sends nothing at all.
    FakeHttpServer untouched;
    QVERIFY(!downloadRepositoryArchives(*m_manager, singleEntry(QStringLiteral("   ")), m_download->path(),
                                        {}, &first, &error));
    QCOMPARE(error, QStringLiteral("Für diesen Eintrag ist keine Download-URL hinterlegt."));

    // A volume without a URL is named in the message.
    entry.parts = {part(server.url("/x1"), "x.part1.rar"), part(QStringLiteral(" "), "x.part2.rar")};
    QVERIFY(!downloadRepositoryArchives(*m_manager, entry, m_download->path(), {}, &first, &error));
    QCOMPARE(error,
             QStringLiteral("Ein Teil des mehrteiligen Archivs besitzt keine Download-URL: x.part2.rar"));
    entry.parts[1].fileName.clear();
    QVERIFY(!downloadRepositoryArchives(*m_manager, entry, m_download->path(), {}, &first, &error));
    QCOMPARE(error, QStringLiteral(
                        "Ein Teil des mehrteiligen Archivs besitzt keine Download-URL: unbekannte Datei"));

    // A download folder that is not there.
    QVERIFY(!downloadRepositoryArchives(*m_manager, singleEntry(server.url("/x1")),
                                        m_download->path() + "/missing", {}, &first, &error));
    QCOMPARE(error, QStringLiteral("Temporärer Downloadordner konnte nicht erstellt werden."));
}

void DownloadTest::checksSha256()
{
    FakeHttpServer server;
    server.setResponse("/a.zip", answer(zipBytes));
    QString first;
    QString error;

    const QString good = sha256Of(zipBytes);
    QVERIFY2(downloadRepositoryArchives(*m_manager,
                                        singleEntry(server.url("/a.zip"), "a.zip", good.toUpper() + " "),
                                        m_download->path(), {}, &first, &error),
             qPrintable(error));

    const QString wrong = sha256Of("something else");
    QTemporaryDir other(m_env->root() + "/dl2-XXXXXX");
    QVERIFY(!downloadRepositoryArchives(*m_manager, singleEntry(server.url("/a.zip"), "a.zip", wrong),
                                        other.path(), {}, &first, &error));
    QCOMPARE(error, QStringLiteral("Die Prüfsumme von a.zip stimmt nicht mit dem Repository überein.\n\n"
                                   "Erwartet: %1\nErhalten: %2\n\n"
                                   "Die Datei wurde aus Sicherheitsgründen nicht installiert.")
                        .arg(wrong, good));
    QVERIFY(first.isEmpty());
    QVERIFY(filesBelow(other.path()).isEmpty());

    // A wrong checksum on a later volume stops the set as well.
    RepoMod entry = singleEntry(QString());
    entry.parts = {part(server.url("/a.zip"), "s.part1.rar", good),
                   part(server.url("/a.zip"), "s.part2.rar", wrong)};
    QTemporaryDir third(m_env->root() + "/dl3-XXXXXX");
    QVERIFY(!downloadRepositoryArchives(*m_manager, entry, third.path(), {}, &first, &error));
    QVERIFY2(error.startsWith(QStringLiteral("Die Prüfsumme von s.part2.rar ")), qPrintable(error));
    QCOMPARE(filesBelow(third.path()), QStringList{"s.part1.rar"});
}

void DownloadTest::reportsProgress()
{
    FakeHttpServer server;
    const QByteArray body = zipBytes + QByteArray(300000, 'z');
    server.setResponse("/big.zip", answer(body));

    QList<DownloadProgress> events;
    DownloadCallbacks callbacks;
    callbacks.progress = [&events](const DownloadProgress &progress) {
        events.append(progress);
    };
    QString first;
    QString error;
    QVERIFY2(downloadRepositoryArchives(*m_manager, singleEntry(server.url("/big.zip")), m_download->path(),
                                        callbacks, &first, &error),
             qPrintable(error));
    QVERIFY(events.size() >= 2);
    QCOMPARE(events.first().value, 0);
    QCOMPARE(events.first().format, QStringLiteral("Download: %p%"));
    QCOMPARE(events.first().label, QStringLiteral("Download: Ferro Lok"));
    QCOMPARE(events.last().received, qint64(body.size()));
    QCOMPARE(events.last().total, qint64(body.size()));
    QCOMPARE(events.last().value, 100);
    QCOMPARE(events.last().format, QStringLiteral("0.3 / 0.3 MiB  (%p%)"));
    for (int i = 1; i < events.size(); ++i)
        QVERIFY(events.at(i).value >= events.at(i - 1).value);

    // fetchBytes reports the same way, without a label.
    events.clear();
    QByteArray data;
    QVERIFY(fetchBytes(*m_manager, server.url("/big.zip"), false, &data, nullptr, nullptr, callbacks));
    QCOMPARE(data, body);
    QVERIFY(!events.isEmpty());
    QCOMPARE(events.last().value, 100);
    QVERIFY(events.last().label.isEmpty());

    // Without a length the bar is busy.
    RawHttpServer unsized("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + zipBytes, "tail", true);
    events.clear();
    QTemporaryDir other(m_env->root() + "/dl2-XXXXXX");
    QVERIFY2(downloadRepositoryArchives(*m_manager, singleEntry(unsized.url("/u")), other.path(), callbacks,
                                        &first, &error),
             qPrintable(error));
    QCOMPARE(readTestFile(first), zipBytes + "tail");
    bool sawBusy = false;
    for (const DownloadProgress &event : std::as_const(events)) {
        if (event.busy) {
            sawBusy = true;
            QCOMPARE(event.format, QStringLiteral("Download läuft…"));
        }
    }
    QVERIFY(sawBusy);
}

void DownloadTest::cancelsStalledDownload()
{
    // Part of the file arrives, then nothing more: the player's cancel must still end the wait.
    RawHttpServer server("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + zipBytes,
                         QByteArray(4000, 'x'), false);
    int asked = 0;
    DownloadCallbacks callbacks;
    callbacks.isCancelled = [&asked] {
        return ++asked > 8;
    };

    QString first;
    QString error;
    QVERIFY(!downloadRepositoryArchives(*m_manager, singleEntry(server.url("/stall.zip")), m_download->path(),
                                        callbacks, &first, &error));
    QCOMPARE(error, installCancelledText());
    QVERIFY(isInstallCancelled(error));
    QVERIFY(first.isEmpty());
    QVERIFY(filesBelow(m_download->path()).isEmpty());

    // The self-update cancels with a text of its own.
    asked = 0;
    callbacks.cancelledText = QStringLiteral("Update abgebrochen.");
    QByteArray data = "old";
    int status = -1;
    QVERIFY(!fetchUrl(*m_manager, RequestKind::CatalogDocument, server.url("/stall.zip"), &data, &status,
                      &error, callbacks));
    QCOMPARE(error, QStringLiteral("Update abgebrochen."));
    QVERIFY(data.isEmpty());
    QCOMPARE(status, 200);
}

void DownloadTest::cancelsBeforeTheFirstRequest()
{
    FakeHttpServer server;
    server.setResponse("/a.zip", answer(zipBytes));
    DownloadCallbacks callbacks;
    callbacks.isCancelled = [] {
        return true;
    };
    QString first;
    QString error;
    QVERIFY(!downloadRepositoryArchives(*m_manager, singleEntry(server.url("/a.zip")), m_download->path(),
                                        callbacks, &first, &error));
    QCOMPARE(error, installCancelledText());
    QCOMPARE(server.requests().size(), 0);
}

void DownloadTest::explainsTimeouts()
{
    RawHttpServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + zipBytes, QByteArray(), false);
    QNetworkRequest request = buildRequest(RequestKind::ArchiveVolume, server.url("/slow.zip"));
    request.setTransferTimeout(600);
    QNetworkReply *stalled = m_manager->get(request);
    QTRY_VERIFY_WITH_TIMEOUT(stalled->isFinished(), 10000);
    QCOMPARE(networkErrorText(stalled),
             QStringLiteral("Zeitüberschreitung: Der Server hat 1 Sekunden lang keine Daten "
                            "gesendet."));
    stalled->deleteLater();

    FakeHttpServer other;
    QNetworkReply *missing = m_manager->get(buildRequest(RequestKind::ArchiveVolume, other.url("/none")));
    QTRY_VERIFY(missing->isFinished());
    QCOMPARE(networkErrorText(missing), missing->errorString());
    missing->deleteLater();
}

void DownloadTest::reportsUnsavableFile()
{
    FakeHttpServer server;
    server.setResponse("/a", answer(zipBytes));
    // A folder already has the name the file needs.
    QVERIFY(QDir(m_download->path()).mkdir("mod.zip"));
    QString first;
    QString error;
    QVERIFY(!downloadRepositoryArchives(*m_manager, singleEntry(server.url("/a"), "mod.zip"),
                                        m_download->path(), {}, &first, &error));
    QCOMPARE(error, QStringLiteral("Heruntergeladene Datei konnte nicht gespeichert werden: %1")
                        .arg(QDir::toNativeSeparators(m_download->path() + "/mod.zip")));
    QVERIFY(filesBelow(m_download->path()).isEmpty());
}

void DownloadTest::fetchesBytes()
{
    FakeHttpServer server;
    server.setResponse("/file", answer("payload"));
    server.setResponse("/missing", answer("no such file", {}, 404));
    FakeResponse moved = answer(QByteArray(), {header("Location", "/file")}, 302);
    server.setResponse("/moved", moved);

    QByteArray data = "old";
    int status = -1;
    QString error = QStringLiteral("old");
    QVERIFY(fetchBytes(*m_manager, server.url("/file"), false, &data, &status, &error));
    QCOMPARE(data, QByteArray("payload"));
    QCOMPARE(status, 200);
    QVERIFY(error.isEmpty());
    const RecordedRequest recorded = server.requests().last();
    QCOMPARE(recorded.headers.value("accept"), QByteArray("application/octet-stream,*/*;q=0.8"));
    QCOMPARE(recorded.headers.value("user-agent"), QByteArray("Trackhaven-FX3-Mod-Manager/0.5.38"));

    QVERIFY(!fetchBytes(*m_manager, server.url("/missing"), false, &data, &status, &error));
    QVERIFY(data.isEmpty());
    QCOMPARE(status, 404);
    QVERIFY(!error.isEmpty());

    QVERIFY(fetchBytes(*m_manager, server.url("/moved"), false, &data, &status, &error));
    QCOMPARE(data, QByteArray("payload"));
    QCOMPARE(status, 200);

    QVERIFY(!fetchBytes(*m_manager, server.url("/file"), false, nullptr, &status, &error));

    // Entry pages are fetched the same way with their own headers.
    QVERIFY(fetchUrl(*m_manager, RequestKind::EntryPage, server.url("/moved"), &data, &status, &error));
    QCOMPARE(data, QByteArray("payload"));
    QVERIFY(!server.requests().last().headers.contains("accept"));
    QCOMPARE(server.requests().last().headers.value("user-agent"),
             QByteArray("Trackhaven-FX3-Mod-Manager/0.5.38"));
}

void DownloadTest::fetchSendsTokenOnlyWhenAskedAndStored()
{
    FakeHttpServer server;
    server.setResponse("/file", answer("payload"));
    QByteArray data;

    QVERIFY(fetchBytes(*m_manager, server.url("/file"), true, &data));
    QVERIFY(!server.requests().last().headers.contains("authorization"));

    storeModIoToken(QStringLiteral("  secret-token  "));
    QVERIFY(fetchBytes(*m_manager, server.url("/file"), false, &data));
    QVERIFY(!server.requests().last().headers.contains("authorization"));
    QVERIFY(fetchBytes(*m_manager, server.url("/file"), true, &data));
    QCOMPARE(server.requests().last().headers.value("authorization"), QByteArray("Bearer secret-token"));
}

void DownloadTest::fetchKeepsTokenOnItsOwnSite()
{
    storeModIoToken(QStringLiteral("secret-token"));
    FakeHttpServer api;
    FakeHttpServer cdn;
    cdn.setResponse("/blob", answer("from the cdn"));
    api.setResponse("/local", answer("from the api"));
    api.setResponse("/same", answer(QByteArray(), {header("Location", "/local")}, 301));
    api.setResponse("/away", answer(QByteArray(), {header("Location", cdn.url("/blob").toUtf8())}, 302));
    api.setResponse("/away-and-back",
                    answer(QByteArray(), {header("Location", cdn.url("/back").toUtf8())}, 307));
    cdn.setResponse("/back", answer(QByteArray(), {header("Location", api.url("/local").toUtf8())}, 302));

    QByteArray data;
    int status = 0;
    QVERIFY(fetchBytes(*m_manager, api.url("/same"), true, &data, &status));
    QCOMPARE(data, QByteArray("from the api"));
    QCOMPARE(status, 200);
    QCOMPARE(api.requests().last().headers.value("authorization"), QByteArray("Bearer secret-token"));

    QVERIFY(fetchBytes(*m_manager, api.url("/away"), true, &data, &status));
    QCOMPARE(data, QByteArray("from the cdn"));
    QCOMPARE(api.requests().last().headers.value("authorization"), QByteArray("Bearer secret-token"));
    QVERIFY(!cdn.requests().last().headers.contains("authorization"));

    // Once handed to another site, the request stays without the token.
    QVERIFY(fetchBytes(*m_manager, api.url("/away-and-back"), true, &data, &status));
    QCOMPARE(data, QByteArray("from the api"));
    QCOMPARE(api.requests().last().path, QByteArray("/local"));
    QVERIFY(!api.requests().last().headers.contains("authorization"));
    for (const RecordedRequest &request : cdn.requests())
        QVERIFY(!request.headers.contains("authorization"));
}

void DownloadTest::fetchRefusesBadRedirects()
{
    storeModIoToken(QStringLiteral("secret-token"));
    FakeHttpServer server;
    server.setResponse("/file-scheme", answer(QByteArray(), {header("Location", "file:///etc/passwd")}, 302));
    server.setResponse("/loop", answer(QByteArray(), {header("Location", "/loop")}, 302));

    QByteArray data = "old";
    int status = 0;
    QString error;
    QVERIFY(!fetchBytes(*m_manager, server.url("/file-scheme"), true, &data, &status, &error));
    QCOMPARE(error, QStringLiteral("Unsichere Weiterleitung abgelehnt: file:///etc/passwd"));
    QCOMPARE(status, 302);
    QVERIFY(data.isEmpty());

    QVERIFY(!fetchBytes(*m_manager, server.url("/loop"), true, &data, &status, &error));
    QCOMPARE(error, QStringLiteral("Zu viele Weiterleitungen."));
    QCOMPARE(server.requestCount("/loop"), 51);
}

void DownloadTest::writesRepositoryMarker()
{
    const QString folder = m_env->makeDir(QStringLiteral("mods/Ferro Lok"));
    QVERIFY(writeTestFile(folder + "/mod.json", R"({"name": "Ferro Lok", "version": " 1.1 "})"));
    RepoMod entry =
        singleEntry(QStringLiteral("https://example.invalid/a"), QStringLiteral("Ferro.part1.rar"));
    entry.parts = {part("https://example.invalid/1", "Ferro.part1.rar"),
                   part("https://example.invalid/2", "Ferro.part2.rar")};

    QString error;
    QVERIFY2(writeRepositoryInstallMarker(folder, entry, &error), qPrintable(error));
    const std::optional<QJsonObject> marker = readInstallMarker(folder);
    QVERIFY(marker.has_value());
    QCOMPARE(marker->value("repo_entry_id").toString(), QStringLiteral("77"));
    QCOMPARE(marker->value("version").toString(), QStringLiteral("1.2"));
    QCOMPARE(marker->value("content_version").toString(), QStringLiteral("1.1"));
    QCOMPARE(marker->value("archive_filename").toString(), QStringLiteral("Ferro.part1.rar"));
    QCOMPARE(marker->value("repository_url").toString(), QStringLiteral("https://example.invalid/repo.json"));
    QCOMPARE(marker->value("archive_volumes").toArray(),
             (QJsonArray{QStringLiteral("Ferro.part1.rar"), QStringLiteral("Ferro.part2.rar")}));

    // Files without a version: no content version; a single archive: no volume list.
    const QString plain = m_env->makeDir(QStringLiteral("mods/Plain"));
    entry.parts.clear();
    QVERIFY(writeRepositoryInstallMarker(plain, entry, &error));
    QVERIFY(!readInstallMarker(plain)->contains("content_version"));
    QVERIFY(!readInstallMarker(plain)->contains("archive_volumes"));
}

QTEST_GUILESS_MAIN(DownloadTest)
#include "tst_download.moc"
