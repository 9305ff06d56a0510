#pragma once
// Host credentials are kept only as salted, slow hashes (PBKDF2 with
// HMAC-SHA-256): the company file never holds a credential in clear, and a
// stolen company file does not give the credentials away cheaply.

#include <QString>

namespace HostCredential {

// The stored form of a credential: "pbkdf2-sha256$<iterations>$<salt>$<hash>"
// with salt and hash in base64. A fresh random salt on every call.
// An empty credential gives an empty stored form (a user without credential).
// iterations 0 takes the full count; throwaway test companies ask for fewer.
QString hash(const QString& credential, int iterations = 0);

// True when credential matches the stored form. An empty stored form matches
// only an empty credential; a stored form that is not understood matches
// nothing. The comparison takes the same time wherever the hashes differ.
bool verify(const QString& credential, const QString& stored);

}
