#pragma once

#include <QByteArray>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

// A second start on an application folder that a running program holds brings that program's
// window to the front instead of leaving without a word: the running program listens on a local
// socket named after the folder, and the second start knocks on it before it exits.
namespace RunningInstance {

// The socket's name for the folder (this user's only).
QString socketName(const QString& folder);

// Asks the program that holds the folder to show its window; false when none answered within
// about a second.
bool askToShow(const QString& folder);

// Listens for later starts on the folder for as long as it lives; show runs for each knock.
class Listener : public QObject {
    Q_OBJECT
public:
    Listener(const QString& folder, std::function<void()> show, QObject* parent = nullptr);
    ~Listener() override;
    bool listening() const;

private:
    struct Knock;
    void acceptKnocks();
    void read(Knock* knock);

    int m_socket = -1;
    QByteArray m_path;
    QSet<Knock*> m_knocks;
    std::function<void()> m_show;
};

} // namespace RunningInstance
