#include "tlsfrontend.h"

#include "testsupport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

namespace {

// A throw-away key made for these tests only; it protects nothing.
const char testKey[] = "-----BEGIN PRIVATE KEY-----\n"
                       "MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgHRHcRkYkIWFKmZ8m\n"
                       "yVeSy8y3hLXv+OtdeKi0ih5LjgqhRANCAARVw7wzbpx5BoWQxvvjbwDo3luRJk59\n"
                       "s02Bj2u+FNJqspfZgPovQrb6273g1rpfqWaZqCt2R5FvM1egjdZJAfRS\n"
                       "-----END PRIVATE KEY-----\n";
const char testCertificate[] = "-----BEGIN CERTIFICATE-----\n"
                               "MIIBjzCCATWgAwIBAgITNRKsmm/Fp9IOf6ifoWt0OumAzDAKBggqhkjOPQQDAjAU\n"
                               "MRIwEAYDVQQDDAkxMjcuMC4wLjEwIBcNMjYxMjA3MDUzOTQxWhgPMjEyNjExMTMw\n"
                               "NTM5NDFaMBQxEjAQBgNVBAMMCTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49\n"
                               "AwEHA0IABFXDvDNunHkGhZDG++NvAOjeW5EmTn2zTYGPa74U0mqyl9mA+i9Ctvrb\n"
                               "veDWul+pZpmoK3ZHkW8zV6CN1kkB9FKjZDBiMB0GA1UdDgQWBBRCQfOnEkGY553o\n"
                               "gMF0aZBCz3DzuTAfBgNVHSMEGDAWgBRCQfOnEkGY553ogMF0aZBCz3DzuTAPBgNV\n"
                               "HRMBAf8EBTADAQH/MA8GA1UdEQQIMAaHBH8AAAEwCgYIKoZIzj0EAwIDSAAwRQIg\n"
                               "NWP2hDgcHYniMqPFme1n4it55U1MLactQLxDhPWx/aMCIQCEE8GD8VOPxMSu95J0\n"
                               "7o2F0ys2Mc6IdwAu42JPmv6taQ==\n"
                               "-----END CERTIFICATE-----\n";

} // namespace

TlsFrontend::TlsFrontend(const FakeHttpServer &backend) : m_backendPort(backend.port())
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(QSslCertificate(QByteArray(testCertificate)));
    configuration.setPrivateKey(QSslKey(QByteArray(testKey), QSsl::Ec));
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(configuration);
    QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, &m_server,
                     [this] { onEncrypted(); });
    m_server.listen(QHostAddress(QHostAddress::LocalHost), 0);
}

QString TlsFrontend::url(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort()) + path;
}

void TlsFrontend::onEncrypted()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        auto *plain = new QTcpSocket(client);
        QObject::connect(client, &QTcpSocket::readyRead, plain,
                         [client, plain] { plain->write(client->readAll()); });
        QObject::connect(plain, &QTcpSocket::readyRead, client,
                         [client, plain] { client->write(plain->readAll()); });
        QObject::connect(plain, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        plain->connectToHost(QHostAddress(QHostAddress::LocalHost), m_backendPort);
        // Bytes that came with the handshake are already waiting.
        if (client->bytesAvailable() > 0)
            plain->write(client->readAll());
    }
}

void trustTlsFrontend(QNetworkAccessManager &manager)
{
    QObject::connect(&manager, &QNetworkAccessManager::sslErrors, &manager,
                     [](QNetworkReply *reply, const QList<QSslError> &) { reply->ignoreSslErrors(); });
}
