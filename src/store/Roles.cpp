/*
 * Sets up the three PostgreSQL roles that limit what a database user may do with a shared store,
 * and decides from them whether an action is allowed. create makes the roles under a server-wide
 * advisory lock, hands every table to the supervisor role and grants each role its rights table by
 * table through grantTable; grantCreated does the same for a table made later, once the roles
 * exist. current works out the connected user's role once per store URL and keeps it, with the
 * user's name, in a mutex-guarded cache that create and forget clear. may and whyNot turn that
 * role into a yes or no and a message naming the role needed.
 */
#include "store/Roles.h"

#include "store/AuditLog.h"
#include "store/Database.h"
#include "store/Dialect.h"
#include "store/Sql.h"

#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlQuery>

using Sql::q;

namespace Roles {

namespace {

// The reference lists an operator keeps: operatorPrivileges gives them all four rights, as it does
// the print reservation.
const QStringList kReferenceTables{QStringLiteral("其他内容"), QStringLiteral("本单位帐户"),
                                   QStringLiteral("业务单位"), QStringLiteral("票据用途"),
                                   QStringLiteral("联系人")};

// Names both the trigger function and the row trigger; with 表 appended it names the statement
// trigger that stops TRUNCATE.
const QString kAuditGuard = QStringLiteral("审计日志只增");

// The three roles quoted and joined by commas, as GRANT and REVOKE take a list of grantees.
QString allRoles() {
    return QStringList{q(operatorRole()), q(supervisorRole()), q(auditorRole())}.join(QLatin1Char(','));
}

// What an operator may do with a table beyond reading it: print (history rows, numbers, the
// reservation, who printed, the leaf taken), void, keep pre-bills, keep the reference lists. Only
// the supervisor deletes printed records or changes bills and books.
QString operatorPrivileges(const QString& table) {
    // A bill's own tables are H, a number, then His, Bef or Auto, and capture 1 tells which.
    // H12His gives SELECT, INSERT; H12Auto gives all four rights; H12Item does not match and falls
    // through to SELECT.
    static const QRegularExpression billTable(QStringLiteral("^H[0-9]+(His|Bef|Auto)$"));
    const QRegularExpressionMatch m = billTable.match(table);
    if (m.hasMatch())
        return m.captured(1) == QLatin1String("His") ? QStringLiteral("SELECT, INSERT")
                                                     : QStringLiteral("SELECT, INSERT, UPDATE, DELETE");
    if (kReferenceTables.contains(table) || table == QStringLiteral("打印预留"))
        return QStringLiteral("SELECT, INSERT, UPDATE, DELETE");
    // Bills waiting for approval: submitted by the maker, used up by the print.
    if (table == QStringLiteral("审核"))
        return QStringLiteral("SELECT, INSERT, UPDATE");
    // Print and void records and the audit log can only be appended to by an operator.
    if (table == QStringLiteral("打印经过") || table == QStringLiteral("作废记录") ||
        table == AuditLog::table())
        return QStringLiteral("SELECT, INSERT");
    if (table == QStringLiteral("票据纸"))
        return QStringLiteral("SELECT, UPDATE");
    return QStringLiteral("SELECT");
}

// Whether the roles were given rights on the store the connection works in (roles belong to the
// whole server; other stores on it may have none).
bool rolesExist(const QSqlDatabase& db) {
    // Both the three names in pg_roles and the supervisor's CREATE right on the current schema are
    // needed; the second tells this store apart from another on the same server.
    return Sql::scalar(db, QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname IN (?, ?, ?)"),
                       {operatorRole(), supervisorRole(), auditorRole()})
                   .toInt() == 3 &&
           Sql::scalar(
               db, QStringLiteral("SELECT has_schema_privilege(CAST(? AS name), current_schema(), 'CREATE')"),
               {supervisorRole()})
               .toBool();
}

// The audit log refuses changes and removals from everyone, its owner included: a trigger does
// what grants cannot (an owner's rights are not revoked).
void guardAuditLog(const QSqlDatabase& db) {
    // CREATE OR REPLACE lets every run repeat this; the raised error carries
    // insufficient_privilege, SQLSTATE 42501.
    Sql::exec(db, QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ "
                                 "BEGIN RAISE EXCEPTION '审计日志只能追加记录，不能修改或删除' "
                                 "USING ERRCODE = 'insufficient_privilege'; END $$")
                      .arg(q(kAuditGuard)));
    const QString table = q(AuditLog::table());
    // Both triggers are dropped first, as CREATE TRIGGER fails when one of that name already
    // exists on the table.
    Sql::exec(db, QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(q(kAuditGuard), table));
    Sql::exec(
        db,
        QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(q(kAuditGuard + QStringLiteral("表")), table));
    Sql::exec(db, QStringLiteral(
                      "CREATE TRIGGER %1 BEFORE UPDATE OR DELETE ON %2 FOR EACH ROW EXECUTE FUNCTION %1()")
                      .arg(q(kAuditGuard), table));
    // A row trigger never fires on TRUNCATE, so a statement trigger under its own name calls the
    // same function.
    Sql::exec(
        db, QStringLiteral("CREATE TRIGGER %1 BEFORE TRUNCATE ON %2 FOR EACH STATEMENT EXECUTE FUNCTION %3()")
                .arg(q(kAuditGuard + QStringLiteral("表")), table, q(kAuditGuard)));
}

// Rows are written with their own numbers, after which the table's numbering is moved on (setval):
// who may insert needs its sequences.
void grantNumbering(const QSqlDatabase& db, const QString& quotedTable, const QString& roles) {
    // Sequences that depend on the table, such as those behind its identity columns; the quoted
    // name is what to_regclass resolves.
    QSqlQuery sequences = Sql::exec(
        db,
        QStringLiteral(
            "SELECT s.relname FROM pg_depend d JOIN pg_class s ON s.oid = d.objid AND s.relkind = 'S' "
            "WHERE d.refobjid = to_regclass(?)"),
        {quotedTable});
    QStringList names;
    while (sequences.next())
        names << q(sequences.value(0).toString());
    for (const QString& sequence : std::as_const(names))
        Sql::exec(db,
                  QStringLiteral("GRANT USAGE, SELECT, UPDATE ON SEQUENCE %1 TO %2").arg(sequence, roles));
}

// The rights of the three roles on one table, made anew.
void grantTable(const QSqlDatabase& db, const QString& table) {
    const QString t = q(table);
    // The audit log keeps its owner: all three roles may only read and append, and the trigger
    // refuses changes even to the owner.
    if (table == AuditLog::table()) {
        Sql::exec(db, QStringLiteral("REVOKE ALL ON TABLE %1 FROM PUBLIC, %2").arg(t, allRoles()));
        Sql::exec(db, QStringLiteral("GRANT SELECT, INSERT ON TABLE %1 TO %2").arg(t, allRoles()));
        grantNumbering(db, t, allRoles());
        guardAuditLog(db);
        return;
    }
    // Ownership goes to 票据主管; create first makes the current user a member so that this statement
    // is allowed.
    Sql::exec(db, QStringLiteral("ALTER TABLE %1 OWNER TO %2").arg(t, q(supervisorRole())));
    // The owner's own rights too: a run before may have left them short.
    Sql::exec(db, QStringLiteral("GRANT ALL ON TABLE %1 TO %2").arg(t, q(supervisorRole())));
    // Operator and auditor rights are revoked first, so each run leaves exactly what
    // operatorPrivileges lists and nothing from earlier grants.
    Sql::exec(db, QStringLiteral("REVOKE ALL ON TABLE %1 FROM PUBLIC, %2, %3")
                      .arg(t, q(operatorRole()), q(auditorRole())));
    const QString privileges = operatorPrivileges(table);
    Sql::exec(db, QStringLiteral("GRANT %1 ON TABLE %2 TO %3").arg(privileges, t, q(operatorRole())));
    // Only a role that inserts gets the sequences, since explicit keys are followed by setval on
    // them.
    if (privileges.contains(QStringLiteral("INSERT")))
        grantNumbering(db, t, q(operatorRole()));
    Sql::exec(db, QStringLiteral("GRANT SELECT ON TABLE %1 TO %2").arg(t, q(auditorRole())));
}

// The last role worked out, for the store at url, with the database user it was found for; read
// tells a filled entry from the empty one forget leaves.
struct Known {
    QString url;
    Role role = Role::Everything;
    QString user;
    bool read = false;
};

// Guards known(), which current, forget and databaseUser share across threads.
QMutex& knownMutex() {
    static QMutex m;
    return m;
}
Known& known() {
    static Known k;
    return k;
}

// Checks go from widest right down: roles not set up, superuser, owner of the audit log table,
// then supervisor, operator and auditor membership in that order, so a user in several roles gets
// the widest. user is set before any check.
Role roleOf(const QSqlDatabase& db, QString* user) {
    *user = Sql::scalar(db, QStringLiteral("SELECT current_user")).toString();
    // Without the roles in this store nothing is restricted.
    if (!rolesExist(db))
        return Role::Everything;
    QSqlQuery me =
        Sql::exec(db, QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = current_user"));
    if (me.next() && me.value(0).toBool())
        return Role::Everything;
    // The store's owner (who set it up and made the roles) keeps every right.
    QSqlQuery owner = Sql::exec(
        db,
        QStringLiteral("SELECT tableowner = current_user FROM pg_tables WHERE schemaname = current_schema() "
                       "AND tablename = ?"),
        {AuditLog::table()});
    if (owner.next() && owner.value(0).toBool())
        return Role::Everything;
    // MEMBER also counts membership reached through other roles.
    const auto member = [&db](const QString& role) {
        return Sql::scalar(db, QStringLiteral("SELECT pg_has_role(current_user, CAST(? AS name), 'MEMBER')"),
                           {role})
            .toBool();
    };
    if (member(supervisorRole()))
        return Role::Supervisor;
    if (member(operatorRole()))
        return Role::Operator;
    if (member(auditorRole()))
        return Role::Auditor;
    // Connected but in none of the roles: may refuses every right.
    return Role::Nothing;
}

} // namespace

QString operatorRole() {
    return QStringLiteral("票据操作员");
}
QString supervisorRole() {
    return QStringLiteral("票据主管");
}
QString auditorRole() {
    return QStringLiteral("票据审计");
}

// Does nothing on SQLite. All steps run inside one transaction committed at the end; forget then
// drops the cached role, which the new grants may change.
void create(const QSqlDatabase& db) {
    if (!Dialect::isPostgres(db))
        return;
    Sql::Transaction tx(db);
    // Roles belong to the whole server: two stores set up at once must not both create them.
    Sql::exec(db, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('tarvel roles'))"));
    // Made only when absent, as CREATE ROLE fails on an existing name; NOLOGIN since users take
    // them by membership.
    for (const QString& role : {operatorRole(), supervisorRole(), auditorRole()})
        if (Sql::scalar(db, QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = ?"), {role})
                .toInt() == 0)
            Sql::exec(db, QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(q(role)));
    // Who hands the tables to 票据主管 must be able to act as it.
    QSqlQuery me =
        Sql::exec(db, QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = current_user"));
    // A superuser may hand tables to any role; anyone else must be a member of 票据主管 for OWNER TO
    // to succeed.
    if (!(me.next() && me.value(0).toBool()) &&
        !Sql::scalar(db, QStringLiteral("SELECT pg_has_role(current_user, CAST(? AS name), 'MEMBER')"),
                     {supervisorRole()})
             .toBool())
        Sql::exec(db, QStringLiteral("GRANT %1 TO CURRENT_USER").arg(q(supervisorRole())));
    const QString schema = q(Sql::scalar(db, QStringLiteral("SELECT current_schema()")).toString());
    // USAGE lets all three roles reach the schema's tables; only the supervisor may create tables
    // there, which rolesExist checks.
    Sql::exec(db, QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2").arg(schema, allRoles()));
    Sql::exec(db, QStringLiteral("GRANT CREATE ON SCHEMA %1 TO %2").arg(schema, q(supervisorRole())));
    // Tables made later get their rights through grantCreated.
    for (const QString& table : Dialect::tableNames(db))
        grantTable(db, table);
    tx.commit();
    forget();
}

void grantCreated(const QSqlDatabase& db, const QString& table) {
    // Does nothing on SQLite or before create has set the roles up for this store.
    if (!Dialect::isPostgres(db) || !rolesExist(db))
        return;
    grantTable(db, table);
}

// The local store restricts nothing. The cache is keyed by store URL, so another store is worked
// out anew; the lock is not held during roleOf, and the last result stored wins.
Role current() {
    if (!Database::isShared())
        return Role::Everything;
    const QString url = Database::storeUrl();
    {
        const QMutexLocker lock(&knownMutex());
        if (known().read && known().url == url)
            return known().role;
    }
    QString user;
    const Role role = roleOf(Database::get(Db::Bill), &user);
    const QMutexLocker lock(&knownMutex());
    known() = {url, role, user, true};
    return role;
}

void forget() {
    const QMutexLocker lock(&knownMutex());
    known() = {};
}

QString databaseUser() {
    if (!Database::isShared())
        return {};
    // Called only to fill the cache, which holds the user name.
    current();
    const QMutexLocker lock(&knownMutex());
    return known().user;
}

QString nameOf(Role role) {
    switch (role) {
    case Role::Everything:
        return QStringLiteral("全部权限");
    case Role::Supervisor:
        return supervisorRole();
    case Role::Operator:
        return operatorRole();
    case Role::Auditor:
        return auditorRole();
    case Role::Nothing:
        return QStringLiteral("无票据角色");
    }
    return {};
}

// The operator's four rights match the tables operatorPrivileges lets it write; the auditor and a
// user with no role get none.
bool may(Role role, Right right) {
    switch (role) {
    case Role::Everything:
    case Role::Supervisor:
        return true;
    case Role::Operator:
        return right == Right::Print || right == Right::Void || right == Right::PreBills ||
               right == Right::ReferenceLists;
    case Role::Auditor:
    case Role::Nothing:
        return false;
    }
    return false;
}

QString whyNot(Right right) {
    const Role role = current();
    if (may(role, right))
        return {};
    // Names the roles that would have the right: both when an operator may, else the supervisor
    // alone. An auditor asking to print gets 需要“票据操作员”或“票据主管”角色：数据库用户 u 是“票据审计”（只能查看）.
    const bool operatorMay = may(Role::Operator, right);
    const QString needed = operatorMay
                               ? QStringLiteral("需要“%1”或“%2”角色").arg(operatorRole(), supervisorRole())
                               : QStringLiteral("需要“%1”角色").arg(supervisorRole());
    const QString user = databaseUser();
    if (role == Role::Nothing)
        return QStringLiteral("%1：数据库用户 %2 不属于任何票据角色").arg(needed, user);
    return QStringLiteral("%1：数据库用户 %2 是“%3”%4")
        .arg(needed, user, nameOf(role), role == Role::Auditor ? QStringLiteral("（只能查看）") : QString());
}

} // namespace Roles
