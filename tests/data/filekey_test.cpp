// Keys of the data file: the passphrase key's form, and how a file with a passphrase is told
// from a damaged or foreign one.

#include "data/filekey.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "dal/connection.h"
#include "data/dbkey.h"

namespace {

TEST(FileKey, APassphraseKeyIsARawKeyWithTheSaltAndDependsOnBoth) {
    const QByteArray salt = filekey::NewSalt();
    const QByteArray key = filekey::PassphraseKey(QStringLiteral("口令 one"), salt);
    EXPECT_TRUE(key.startsWith("x'"));
    EXPECT_TRUE(key.endsWith("'"));
    // The length is two characters for the leading x', 64 hex digits of key, 32 hex digits of salt
    // and one closing quote, so 2 + 64 + 32 + 1 = 99.
    EXPECT_EQ(key.size(), 3 + 64 + 32);
    // The salt's hex starts right after the key digits, at offset 2 + 64 = 66, and runs for 32
    // characters, which is the hex of a 16-byte salt.
    EXPECT_EQ(key.mid(2 + 64, 32), salt.toHex()) << "the salt travels with the key";
    EXPECT_TRUE(filekey::IsPassphraseKey(key));
    // The built-in key from DatabaseKey is not taken for a passphrase key.
    EXPECT_FALSE(filekey::IsPassphraseKey(DatabaseKey()));
    // The same passphrase and salt always give the same key, while changing either one changes it.
    EXPECT_EQ(filekey::PassphraseKey(QStringLiteral("口令 one"), salt), key);
    EXPECT_NE(filekey::PassphraseKey(QStringLiteral("口令 two"), salt), key);
    EXPECT_NE(filekey::PassphraseKey(QStringLiteral("口令 one"), filekey::NewSalt()), key);
}

TEST(FileKey, OnlyAFileGivenAPassphraseIsTakenForOne) {
    QTemporaryDir dir;
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    };
    // Sixty-four kilobytes of pseudorandom bytes from the fixed seed 7, so every run checks the
    // same content.
    QByteArray random(65536, '\0');
    QRandomGenerator generator(7);
    for (char& c : random) c = char(generator.generate());

    const QString builtIn = dir.filePath("builtin.db");
    dal::Connection::createDatabase(builtIn, DatabaseKey());
    const QString withPassphrase = dir.filePath("passphrase.db");
    const QByteArray salt = filekey::NewSalt();
    dal::Connection::createDatabase(withPassphrase, filekey::PassphraseKey("p", salt));
    // Reading the salt back from the created file shows it is stored where ReadSalt looks for it.
    EXPECT_EQ(filekey::ReadSalt(withPassphrase), salt) << "the engine writes the given salt";

    struct Case {
        const char* what;
        QString path;
        bool passphrase;
    };
    // Only the real passphrase file may answer true; empty, missing, truncated and random files
    // must all answer false rather than fail.
    for (const Case& c : {Case{"a file with a passphrase", withPassphrase, true},
                          Case{"a file with the built-in key", builtIn, false},
                          Case{"random bytes, whole pages", write("random.db", random), false},
                          Case{"a salt, then too little", write("short.db", salt), false},
                          Case{"empty", write("empty.db", {}), false},
                          Case{"missing", dir.filePath("missing.db"), false}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(filekey::MayHavePassphrase(c.path), c.passphrase);
    }
    // Random salts (the engine's own) are never marked.
    for (int i = 0; i < 1000; ++i) {
        QByteArray s(16, '\0');
        for (char& c : s) c = char(generator.generate());
        // ASSERT stops at the first random 16-byte value taken as marked, so a failure does not
        // repeat up to a thousand times.
        ASSERT_FALSE(filekey::IsPassphraseSalt(s));
    }
    // Salts from NewSalt carry the mark, and two calls give different salts.
    EXPECT_TRUE(filekey::IsPassphraseSalt(filekey::NewSalt()));
    EXPECT_NE(filekey::NewSalt(), filekey::NewSalt());
}

}  // namespace
