#pragma once

#include <QString>

// A login of the test server in one role, to connect to a shared store as another person would;
// dropped again when it goes. The store's URL is the administrator's (the test server's own user).
class ServerLogin {
public:
    ServerLogin(const QString& storeUrl, const QString& role, const QString& name);
    ~ServerLogin();
    ServerLogin(const ServerLogin&) = delete;
    ServerLogin& operator=(const ServerLogin&) = delete;

    // The store's URL with this login as its user.
    const QString& url() const { return m_url; }
    const QString& name() const { return m_name; }

private:
    QString m_admin;
    QString m_name;
    QString m_url;
};

// Closes the calling thread's connections and opens the store of the URL next, as that user.
void connectAs(const QString& storeUrl);
