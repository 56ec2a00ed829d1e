#pragma once

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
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
// The same into another connection's log (a store being made from a backup's image).
void appendTo(const QSqlDatabase& db, const QString& action, const QString& object,
              const QString& details = {});

// A setting of the settings file changed together with its entry: write() makes the change and
// the entry ("更改设置") is committed only when it returned true; when the entry cannot be
// committed, undo() puts the old value back and StoreError is thrown. Returns write()'s result.
bool changeSetting(const QString& object, const QString& details, const std::function<bool()>& write,
                   const std::function<void()>& undo);
// A plain setting by its key: nothing is written or logged when it already holds the value.
// False when the settings file cannot be written.
bool setSetting(const QString& key, const QString& value, const QString& label);

// "名称=值，名称=值" for the details of an entry: the values of a record, empty ones left out.
QString describeValues(const QStringList& names, const QStringList& values);

// Entries in order, those of the days from..to when given (dates "yyyy-MM-dd").
QList<Entry> entries(const QString& fromDay = {}, const QString& toDay = {});

// The actions and the operators the log holds, each once, sorted.
QStringList actions();
QStringList operators();

// How many entries the log held after its last append, as the embedded store's file keeps it
// beside the log; 0 where it is not kept (a shared store, or a store whose log has not grown
// since this was first kept).
qint64 recordedLength();
// The number of the newest entry, 0 for an empty log.
qint64 lastId();

// The first entry that does not match its chain (edited, or following a removed or inserted
// one), or nothing when the whole log holds.
std::optional<Entry> firstBroken();

} // namespace AuditLog
