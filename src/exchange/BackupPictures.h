#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <atomic>
#include <exception>
#include <thread>

class BackupFile;
struct MainItemFlag;

// The bills' pictures of one backup import: new files in the picture folder, under the next free
// names or, for a copy of a whole store, under the names the backup gave them. They are written on
// the import's thread, or copied early on a thread of their own while the import checks the
// backup's database. Every file written is removed again when the object goes, unless the import
// kept them.
class BackupPictures {
public:
    explicit BackupPictures(BackupFile& file) : m_file(file) {}
    ~BackupPictures();
    BackupPictures(const BackupPictures&) = delete;
    BackupPictures& operator=(const BackupPictures&) = delete;

    // Pictures keep the file names they had where the folder and store allow it.
    void keepNames() { m_keepNames = true; }
    bool keepsNames() const { return m_keepNames; }

    // Names every picture of a current backup (by bill; empty for a bill without one) and starts
    // copying them on a thread of their own.
    void startCopying();
    // By bill, the picture each early copy goes to; empty when no early copying was started.
    const QStringList& early() const { return m_early; }
    // Waits for the early copies. When they are wanted, throws what stopped them; else they are
    // stopped and removed.
    void finishCopying(bool wanted);
    // Stops the early copies, if any, without waiting for the import to decide.
    void stopCopying();

    // A new name for every non-empty picture of the backup, by bill; empty for the rest.
    QStringList nameAll();
    // The picture of the backup's bill in row `row`, written to a new file; empty for none.
    QString write(const QSqlDatabase& backup, const MainItemFlag& bill, int row);
    // The picture written under a fresh name moved to the name the backup's bill gave it.
    QString underOriginalName(const QSqlDatabase& backup, const MainItemFlag& bill, const QString& written);

    // Forces the pictures written so far onto the disk, so that no committed bill points at a
    // picture the disk does not have yet.
    void sync() const;
    // The store points at the pictures now: nothing may take them away again.
    void keep() { m_keep = true; }

    // The page parameters' columns of a bill's picture: its file, and in old backups its bytes.
    static QString pathColumn() { return QStringLiteral("图象数据格式"); }
    static QString bytesColumn() { return QStringLiteral("图象数据"); }

private:
    // A free name in the picture folder, counted among the pictures written.
    QString newPicture();

    BackupFile& m_file;
    QStringList m_created;
    QStringList m_early;
    std::thread m_copying;
    std::exception_ptr m_copyingError;
    std::atomic_bool m_stop = false;
    // Where the search for the next free picture name goes on.
    qint64 m_nextPicture = 1;
    bool m_keep = false;
    bool m_keepNames = false;
};
