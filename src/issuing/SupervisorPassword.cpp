/*
 * Keeps the supervisor's password as one libsodium password-hash string in a one-row table of the
 * bill store. storedHash reads that text, and isSet and matches build on it. set checks the
 * current password, hashes the new one, then replaces the table's content and appends an audit
 * entry inside one transaction. matches and set call ensureSodium before any libsodium call.
 */
#include "issuing/SupervisorPassword.h"

#include "store/AuditLog.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "store/StoreError.h"

#include <sodium.h>

namespace SupervisorPassword {

namespace {
const QString kTable = QStringLiteral("主管口令");
const QString kHash = QStringLiteral("口令摘要");

QSqlDatabase db() {
    return Database::get(Db::Bill);
}

// Only the first row is read; an empty hash text means no password has been set.
QByteArray storedHash() {
    return Sql::scalar(db(), QStringLiteral("SELECT %1 FROM %2 LIMIT 1").arg(Sql::q(kHash), Sql::q(kTable)))
        .toString()
        .toUtf8();
}

// sodium_init returns 0 on the first call and 1 once already initialised, so calling it before
// each use only costs a check; a negative result is a failure.
void ensureSodium() {
    if (sodium_init() < 0)
        throw StoreError(QStringLiteral("无法初始化口令库 libsodium"));
}
} // namespace

bool isSet() {
    return !storedHash().isEmpty();
}

bool matches(const QString& password) {
    ensureSodium();
    const QByteArray hash = storedHash();
    // With no stored hash nothing can match, so verification is not attempted.
    if (hash.isEmpty())
        return false;
    const QByteArray bytes = password.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), bytes.constData(),
                                    static_cast<unsigned long long>(bytes.size())) == 0;
}

void set(const QString& current, const QString& fresh) {
    ensureSodium();
    // The first password needs no current one; after that, `current` must verify against the
    // stored hash.
    if (isSet() && !matches(current))
        throw StoreError(QStringLiteral("原主管口令不对"));
    // size() counts UTF-16 code units, not bytes or characters: six CJK characters pass, and a
    // character outside the BMP counts as two.
    if (fresh.size() < 6)
        throw StoreError(QStringLiteral("主管口令至少要 6 个字符"));
    const QByteArray bytes = fresh.toUtf8();
    // crypto_pwhash_STRBYTES fits the NUL-terminated ASCII hash string, salt and cost settings
    // included, that fromLatin1 reads below.
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw StoreError(QStringLiteral("计算口令摘要时内存不足"));
    Sql::Transaction tx(db());
    // Emptying before inserting keeps the table at one row, so storedHash's LIMIT 1 reads the hash
    // just written.
    Sql::emptyTable(db(), kTable);
    Sql::insertRow(db(), kTable, {kHash}, {QString::fromLatin1(hash)});
    AuditLog::append(QStringLiteral("设置主管口令"), kTable, QStringLiteral("只保存口令的 Argon2id 摘要"));
    tx.commit();
}

} // namespace SupervisorPassword
