#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// An append-only record of what was done to the store: prints, voids, deletions, imports,
// settings, books and leaves. Each entry carries the SHA-256 of its own fields and of the entry
// before it, so that an entry edited, removed or slipped in with another tool breaks the chain
// and is found. Store failures throw StoreError.
namespace AuditLog {

QString table(); // "审计日志"

struct Entry {
    qint64 id = 0;
    QString time; // "2026-12-11 14:05:09"
    QString operatorName;
    QString computer;
    QString action; // "打印", "作废", "删除打印记录", ...
    QString object; // the bill "支票/转帐支票", a table, a file
    QString details;
    QString hash;
};

// Who is at work: the 使用者 set in the program, else the login name; on a shared store the
// database user too ("张三（数据库用户 clerk1）").
QString operatorName();
QString computerName();

// Appends an entry now; joins the caller's transaction, so that the entry stands or falls with the
// change it records.
void append(const QString& action, const QString& object, const QString& details = {});

// Entries in order, those of the days from..to when given (dates "yyyy-MM-dd").
QList<Entry> entries(const QString& fromDay = {}, const QString& toDay = {});

// The first entry that does not match its chain (edited, or following a removed or inserted
// one), or nothing when the whole log holds.
std::optional<Entry> firstBroken();

} // namespace AuditLog
