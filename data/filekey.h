#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

// Keys of the database file. Without a passphrase the file uses the key built into the program
// (DatabaseKey). With one, the key is derived with Argon2id and handed to the engine as a raw
// key, so the engine's own, much cheaper derivation is not used:
//
//   salt = the file's first 16 bytes (the engine's salt), written as 32 lower-case hex digits
//   key  = Argon2id(passphrase as UTF-8, salt, 3 passes, 64 MiB, 1 lane, 32 bytes)
//   raw  = "x'" + key as 64 hex digits + the 16 salt bytes as 32 hex digits + "'"
//
// A passphrase file is known by its salt: 8 random bytes, then the first 8 bytes of
// SHA-256("Quillbox passphrase" + those 8). A file that the built-in key does not open and whose
// salt is not of this form is simply damaged or foreign, never taken for one with a passphrase.
//
// The salt is hex text so that the argon2 and sqlcipher command-line tools can compute the same
// key from a shell (see the README).
namespace filekey {

constexpr int SaltSize = 16;
constexpr int KeySize = 32;
constexpr std::uint32_t TimeCost = 3;
constexpr std::uint32_t MemoryKiB = 64 * 1024;
constexpr std::uint32_t Lanes = 1;

// The engine's salt at the start of the file; empty when the file is shorter or unreadable.
QByteArray ReadSalt(const QString& path);
// A new salt for a file that is about to get a passphrase: random, and marked as above.
QByteArray NewSalt();
bool IsPassphraseSalt(const QByteArray& salt);
// The raw key for a passphrase and a salt. Throws dal::DbError when the derivation fails (not
// enough memory).
QByteArray PassphraseKey(const QString& passphrase, const QByteArray& salt);
// True for a key made by PassphraseKey, false for the built-in one.
bool IsPassphraseKey(const QByteArray& key);
// True when a file that the built-in key does not open is one with a passphrase: a whole number
// of pages, starting with a passphrase salt.
bool MayHavePassphrase(const QString& path);

}  // namespace filekey
