/*
 * Builds and recognises passphrase keys. A salt is eight random bytes followed by a mark hashed
 * from them, so a salt read from a file's start shows whether a passphrase made the file.
 * PassphraseKey runs Argon2id over the passphrase and the salt's hex and gives the engine one raw
 * hex key literal.
 */
#include "data/filekey.h"

#include <argon2.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "dal/dberror.h"

namespace filekey {

namespace {
// The engine's smallest page; every encrypted file is a whole number of pages.
constexpr qint64 kMinPageSize = 512;
constexpr int kRandomPart = 8;

QByteArray saltMark(const QByteArray& random) {
    return QCryptographicHash::hash(QByteArrayLiteral("Quillbox passphrase") + random,
                                    QCryptographicHash::Sha256)
        .left(SaltSize - kRandomPart);
}
}  // namespace

QByteArray ReadSalt(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray salt = file.read(SaltSize);
    return salt.size() == SaltSize ? salt : QByteArray();
}

QByteArray NewSalt() {
    QByteArray random(kRandomPart, '\0');
    // fillRange writes whole 32-bit words: 8 bytes / 4 = 2 words fill the random part.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()),
                                          kRandomPart / int(sizeof(quint32)));
    return random + saltMark(random);
}

bool IsPassphraseSalt(const QByteArray& salt) {
    return salt.size() == SaltSize && salt.mid(kRandomPart) == saltMark(salt.left(kRandomPart));
}

QByteArray PassphraseKey(const QString& passphrase, const QByteArray& salt) {
    if (salt.size() != SaltSize)
        throw dal::DbError(QCoreApplication::translate("filekey", "数据文件的盐值无效"));
    QByteArray secret = passphrase.toUtf8();
    const QByteArray saltText = salt.toHex();
    QByteArray key(KeySize, '\0');
    const int rc = argon2id_hash_raw(TimeCost, MemoryKiB, Lanes, secret.constData(),
                                     size_t(secret.size()), saltText.constData(),
                                     size_t(saltText.size()), key.data(), size_t(key.size()));
    // The UTF-8 copy of the passphrase is zeroed once Argon2 returns, whether or not it succeeded.
    secret.fill('\0');
    if (rc != ARGON2_OK)
        throw dal::DbError(QCoreApplication::translate("filekey", "无法由口令生成密钥：%1")
                               .arg(QString::fromLatin1(argon2_error_message(rc))));
    // Key hex, then salt hex, inside x'…': twice KeySize plus SaltSize digits and three quote
    // characters, the length IsPassphraseKey checks.
    QByteArray raw = "x'" + key.toHex() + saltText + "'";
    key.fill('\0');
    return raw;
}

bool IsPassphraseKey(const QByteArray& key) {
    return key.size() == 3 + 2 * (KeySize + SaltSize) && key.startsWith("x'") && key.endsWith('\'');
}

bool MayHavePassphrase(const QString& path) {
    const QFileInfo info(path);
    // The size must be a whole number of 512-byte pages and the first bytes must carry the mark.
    return info.isFile() && info.size() >= kMinPageSize && info.size() % kMinPageSize == 0 &&
           IsPassphraseSalt(ReadSalt(path));
}

}  // namespace filekey
