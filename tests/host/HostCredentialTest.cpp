/*
 * Checks that a credential is stored as a salted one-way hash, that verify accepts just the
 * matching text, and that a stored form it cannot read never matches.
 */
#include "host/HostCredential.h"

#include <gtest/gtest.h>

namespace {

TEST(HostCredentialTest, VerifiesOnlyTheCredentialThatWasHashed)
{
    const QString stored = HostCredential::hash(QStringLiteral("Tr0wel&Level"));
    EXPECT_FALSE(stored.contains(QStringLiteral("Tr0wel")));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$")));
    EXPECT_TRUE(HostCredential::verify(QStringLiteral("Tr0wel&Level"), stored));
    // Same letters in another case: a credential is compared exactly, unlike user names.
    EXPECT_FALSE(HostCredential::verify(QStringLiteral("tr0wel&level"), stored));
    EXPECT_FALSE(HostCredential::verify(QString(), stored));
    // A fresh salt every time: the same credential never hashes alike twice.
    EXPECT_NE(HostCredential::hash(QStringLiteral("Tr0wel&Level")), stored);
}

TEST(HostCredentialTest, EmptyAndDamagedStoredForms)
{
    EXPECT_EQ(HostCredential::hash(QString()), QString());
    EXPECT_TRUE(HostCredential::verify(QString(), QString()));
    EXPECT_FALSE(HostCredential::verify(QStringLiteral("x"), QString()));
    // The stored form has four parts between dollar signs. The samples have no parts at all, a
    // second part that is no number, a second part of zero, another scheme name, and two empty
    // last parts; each must give false and not an error.
    for (const char* damaged : { "plain", "pbkdf2-sha256$abc$c2FsdA==$aGFzaA==",
             "pbkdf2-sha256$0$c2FsdA==$aGFzaA==", "md5$1$c2FsdA==$aGFzaA==", "pbkdf2-sha256$10$$" })
        EXPECT_FALSE(HostCredential::verify(QStringLiteral("x"), QString::fromLatin1(damaged))) << damaged;
}

}
