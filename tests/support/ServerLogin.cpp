#include "support/ServerLogin.h"

#include "store/Database.h"
#include "store/Roles.h"
#include "store/Sql.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>

namespace {
void asAdministrator(const QString& url, const QString& sql) {
    const QString name = QStringLiteral("server-login-admin");
    {
        const QString failure = Database::openServer(Database::parseStoreUrl(url), name);
        if (!failure.isEmpty())
            qFatal("cannot reach the PostgreSQL test server: %s", qPrintable(failure));
        QSqlQuery query(QSqlDatabase::database(name, false));
        if (!query.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    }
    QSqlDatabase::database(name, false).close();
    QSqlDatabase::removeDatabase(name);
}
} // namespace

ServerLogin::ServerLogin(const QString& storeUrl, const QString& role, const QString& name)
    : m_admin(storeUrl), m_name(name) {
    asAdministrator(m_admin, QStringLiteral("DROP ROLE IF EXISTS %1").arg(Sql::q(m_name)));
    asAdministrator(m_admin,
                    QStringLiteral("CREATE ROLE %1 LOGIN IN ROLE %2").arg(Sql::q(m_name), Sql::q(role)));
    QUrl url(storeUrl);
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("user"));
    query.addQueryItem(QStringLiteral("user"), m_name);
    url.setQuery(query);
    m_url = url.toString();
}

ServerLogin::~ServerLogin() {
    Database::closeThreadConnections();
    asAdministrator(m_admin, QStringLiteral("DROP ROLE IF EXISTS %1").arg(Sql::q(m_name)));
}

void connectAs(const QString& storeUrl) {
    Database::closeThreadConnections();
    Database::setStoreUrl(storeUrl);
    Roles::forget();
}
