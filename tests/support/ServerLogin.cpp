/*
 * Creates a server login that belongs to a given role and derives the store URL that connects as
 * it. The login is dropped again when the object goes. Roles are created and dropped through
 * onServer on the administrator's URL. connectAs switches the calling thread's store to a given
 * URL, and the tests call it before acting as a login.
 */
#include "support/ServerLogin.h"

#include "store/Database.h"
#include "store/Roles.h"
#include "store/Sql.h"
#include "support/TempAppFolder.h"

#include <QUrl>
#include <QUrlQuery>

ServerLogin::ServerLogin(const QString& storeUrl, const QString& role, const QString& name)
    : m_admin(storeUrl), m_name(name) {
    // A role of the same name left over from an earlier run is dropped first, so CREATE ROLE does
    // not fail on it.
    onServer(m_admin, QStringLiteral("DROP ROLE IF EXISTS %1").arg(Sql::q(m_name)));
    onServer(m_admin, QStringLiteral("CREATE ROLE %1 LOGIN IN ROLE %2").arg(Sql::q(m_name), Sql::q(role)));
    QUrl url(storeUrl);
    QUrlQuery query(url);
    // Any user already in the URL is replaced, so the query carries exactly one user: this login.
    query.removeAllQueryItems(QStringLiteral("user"));
    query.addQueryItem(QStringLiteral("user"), m_name);
    url.setQuery(query);
    m_url = url.toString();
}

ServerLogin::~ServerLogin() {
    // The thread's connections are closed first, so none stays open as this login while it is
    // dropped.
    Database::closeThreadConnections();
    onServer(m_admin, QStringLiteral("DROP ROLE IF EXISTS %1").arg(Sql::q(m_name)));
}

void connectAs(const QString& storeUrl) {
    Database::closeThreadConnections();
    Database::setStoreUrl(storeUrl);
    // Roles is told to forget after the URL changes. The tests compare Roles::current() right
    // after each connectAs.
    Roles::forget();
}
