#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The roles of a shared store. An administrator creates three PostgreSQL roles once per store
// (票据操作员, 票据主管, 票据审计) and makes each login a member of one; the server then refuses
// what a role may not do, and the windows disable it beforehand, saying why. The audit log takes
// new entries from every role and refuses changes and removals from everyone. On the embedded
// store the person at the computer may do everything: the audit log's chain shows what was done.
// Store failures throw StoreError.
namespace Roles {

QString operatorRole();   // "票据操作员"
QString supervisorRole(); // "票据主管"
QString auditorRole();    // "票据审计"

enum class Role {
    Everything, // the embedded store, a store without roles, its owner or a server administrator
    Supervisor,
    Operator,
    Auditor,
    Nothing // a login in none of the roles of a store that has them: it may read at most
};

enum class Right {
    Print,          // print and reprint, take blank leaves
    Void,           // void a printed record, with a reason
    Unvoid,         // take a void back
    PreBills,       // keep filled bills as pre-bills
    ReferenceLists, // accounts, business units, purposes, contacts, other contents
    DeleteHistory,  // delete printed records
    Backups,        // import a backup, clear the store after an export
    ChangeBills,    // import, design, adjust, delete bills
    ChangeBooks,    // register and close books of blank leaves, mark leaves
    Settings,       // settings of the store that every desk follows (the two-person rule)
    Approve         // approve or send back another person's bill above its limit
};

// Creates the three roles when the server lacks them, and gives them their rights on every table
// of the store the connection works in: the grants are made anew, so that running it again does
// no harm and covers tables made since. The tables except the audit log go to 票据主管, so that
// any of its members may replace or remove a bill another member made. The audit log gets a
// trigger that refuses UPDATE, DELETE and TRUNCATE. Needs a login that may create roles and owns
// the store's tables (the one that set the store up, or a server administrator).
void create(const QSqlDatabase& db);

// After a table was created on a shared store that has the roles: the table goes to 票据主管 and
// the other roles get their rights on it. Does nothing elsewhere.
void grantCreated(const QSqlDatabase& db, const QString& table);

// The role of the user the store is open as, read once per store and kept.
Role current();
// Forgets what current() read, for a store opened anew.
void forget();
// The role's name as the operator reads it ("票据操作员", "全部权限").
QString nameOf(Role role);
// The database user of the shared store, empty on the embedded store.
QString databaseUser();

bool may(Role role, Right right);
inline bool may(Right right) {
    return may(current(), right);
}
// Why the current user may not do it ("需要“票据主管”角色：数据库用户 clerk1 是“票据操作员”"),
// empty when they may.
QString whyNot(Right right);

} // namespace Roles
