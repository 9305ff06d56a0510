/*
 * Makes and checks salted credential hashes. hash stores the iteration count and salt beside the
 * derived key, and verify runs derive again with those stored values, so hashes made with
 * different counts can be checked side by side.
 */
#include "host/HostCredential.h"

#include <QByteArray>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

namespace HostCredential {

namespace {

    const QString Scheme = QStringLiteral("pbkdf2-sha256");
    constexpr int Iterations = 60000;
    constexpr int SaltBytes = 16;
    constexpr int MaxIterations = 10'000'000;

    // PBKDF2 (RFC 8018) with HMAC-SHA-256, one block: 32 bytes of key.
    QByteArray derive(const QByteArray& password, const QByteArray& salt, int iterations)
    {
        QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
        mac.addData(salt);
        // The block number 1 in four bytes, high byte first. The length is given because the
        // leading zero bytes would otherwise end the literal at once.
        mac.addData(QByteArray("\x00\x00\x00\x01", 4));
        QByteArray u = mac.result();
        QByteArray t = u;
        // Starts at 1 because the first round is done above. reset keeps the key, and each round's
        // result is folded into t by XOR.
        for (int i = 1; i < iterations; ++i) {
            mac.reset();
            mac.addData(u);
            u = mac.result();
            for (int k = 0; k < t.size(); ++k)
                t[k] = static_cast<char>(t[k] ^ u[k]);
        }
        return t;
    }

    bool sameBytes(const QByteArray& a, const QByteArray& b)
    {
        if (a.size() != b.size())
            return false;
        // Collects the differences of all bytes without leaving early.
        unsigned char diff = 0;
        for (qsizetype i = 0; i < a.size(); ++i)
            diff |= static_cast<unsigned char>(a[i] ^ b[i]);
        return diff == 0;
    }

}

QString hash(const QString& credential, int iterations)
{
    if (credential.isEmpty())
        return QString();
    if (iterations <= 0)
        iterations = Iterations;
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray key = derive(credential.toUtf8(), salt, iterations);
    return Scheme + u'$' + QString::number(iterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$'
        + QString::fromLatin1(key.toBase64());
}

bool verify(const QString& credential, const QString& stored)
{
    if (stored.isEmpty())
        return credential.isEmpty();
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts[0] != Scheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The count comes from the file, so the upper bound keeps a damaged number from holding up the
    // check for very long.
    if (!ok || iterations < 1 || iterations > MaxIterations)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    if (salt.isEmpty() || expected.isEmpty())
        return false;
    return sameBytes(derive(credential.toUtf8(), salt, iterations), expected);
}

}
