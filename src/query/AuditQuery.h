#pragma once

#include "store/AuditLog.h"

#include <QList>
#include <QString>
#include <QStringList>

// The audit log as its window lists it: the entries of some days, narrowed to an action, an
// operator and a text, and the state of the chain over the whole log.
namespace AuditQuery {

struct Filter {
    QString fromDay; // "yyyy-MM-dd", both days or none
    QString toDay;
    QString action;       // empty: every action
    QString operatorName; // empty: every operator
    QString text;         // found in any field but the hash, letter case ignored; empty: any
};

bool accepts(const Filter& filter, const AuditLog::Entry& entry);
// The entries of the filter, in the log's order. Store failures throw StoreError.
QList<AuditLog::Entry> entries(const Filter& filter);

// "编号", "时间", "操作员", "计算机", "动作", "对象", "详情": the list's and the export's columns.
QStringList header();
QStringList row(const AuditLog::Entry& entry);

// "审计日志完整：共 12 条记录" or, at the first entry that does not match its chain, what was
// found and that the entry or one before it was changed; or, when the newest entries are gone, how
// many. broken is set then.
QString chainState(bool* broken = nullptr);

} // namespace AuditQuery
