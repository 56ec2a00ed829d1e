/*
 * Audit log entries are narrowed by a filter, turned into table rows, and checked against the
 * log's verification chain. entries reads the entries of the filter's days from AuditLog and keeps
 * those that accepts passes. header and row give matching seven-column text for the list and the
 * export. chainState combines AuditLog's first broken entry with the recorded length and the last
 * id, and tells which of three states holds.
 */
#include "query/AuditQuery.h"

#include "store/Database.h"
#include "store/Sql.h"

namespace AuditQuery {

bool accepts(const Filter& filter, const AuditLog::Entry& e) {
    // Action and operator must match exactly, letter case included; an empty filter field lets
    // every entry through.
    if (!filter.action.isEmpty() && e.action != filter.action)
        return false;
    if (!filter.operatorName.isEmpty() && e.operatorName != filter.operatorName)
        return false;
    // Surrounding spaces are dropped, so text made only of spaces matches every entry.
    const QString text = filter.text.trimmed();
    if (text.isEmpty())
        return true;
    // The id is not searched; a match in any one of these six fields is enough.
    for (const QString* field : {&e.time, &e.operatorName, &e.computer, &e.action, &e.object, &e.details})
        if (field->contains(text, Qt::CaseInsensitive))
            return true;
    return false;
}

QList<AuditLog::Entry> entries(const Filter& filter) {
    QList<AuditLog::Entry> listed;
    for (const AuditLog::Entry& e : AuditLog::entries(filter.fromDay, filter.toDay))
        if (accepts(filter, e))
            listed << e;
    return listed;
}

QStringList header() {
    return {QStringLiteral("编号"),   QStringLiteral("时间"), QStringLiteral("操作员"),
            QStringLiteral("计算机"), QStringLiteral("动作"), QStringLiteral("对象"),
            QStringLiteral("详情")};
}

QStringList row(const AuditLog::Entry& e) {
    return {QString::number(e.id), e.time, e.operatorName, e.computer, e.action, e.object, e.details};
}

QString chainState(bool* broken) {
    const std::optional<AuditLog::Entry> first = AuditLog::firstBroken();
    const qint64 recorded = AuditLog::recordedLength();
    // The last id is only read when no entry is broken; otherwise it stays 0, and broken is
    // already true.
    const qint64 last = first ? 0 : AuditLog::lastId();
    if (broken)
        *broken = first.has_value() || last < recorded;
    // Example: recorded 12 and last id 9 gives "最后的 3 条记录被删除了：应有 12 条，现在只到第 9 条".
    if (!first && last < recorded)
        return QStringLiteral("审计日志最后的 %1 条记录被删除了：应有 %2 条，现在只到第 %3 条。")
            .arg(recorded - last)
            .arg(recorded)
            .arg(last);
    if (!first)
        return QStringLiteral("审计日志完整：共 %1 条记录")
            .arg(Sql::rowCount(Database::get(Db::Bill), AuditLog::table()));
    // A broken entry is reported in preference to missing newest entries.
    return QStringLiteral("审计日志第 %1 条记录（%2 %3）与校验链不符：它或它前面的记录被改动过。")
        .arg(first->id)
        .arg(first->time, first->action);
}

} // namespace AuditQuery
