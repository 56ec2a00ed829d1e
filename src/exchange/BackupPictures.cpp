/*
 * Writes the pictures of a backup's bills into the picture folder and records every file it
 * creates in m_created, so the destructor can remove them unless keep was called. For a current
 * backup all pictures can be named up front by nameAll and extracted on a worker thread, which
 * finishCopying later either waits for and rethrows from, or stops and cleans up. Otherwise write
 * extracts one bill's picture at a time. underOriginalName may then move a written file to the
 * name the backup used, and sync flushes the folder's file system.
 */
#include "exchange/BackupPictures.h"

#include "exchange/BackupFile.h"
#include "platform/AppPaths.h"
#include "platform/FileErrors.h"
#include "store/BillStore.h"
#include "store/Sql.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using Sql::q;

BackupPictures::~BackupPictures() {
    // The worker is stopped and joined first, so no file is still being written while the list is
    // removed.
    stopCopying();
    if (!m_keep)
        for (const QString& p : m_created)
            QFile::remove(p);
}

void BackupPictures::startCopying() {
    // Names are taken here on the calling thread, so the worker never touches m_created or
    // m_nextPicture; it gets its own copy of the list.
    const QStringList targets = nameAll();
    m_early = targets;
    m_copying = std::thread([this, targets] {
        try {
            m_file.extractPictures(targets, &m_stop);
        } catch (...) {
            m_copyingError = std::current_exception();
        }
    });
}

void BackupPictures::stopCopying() {
    // The flag is the one handed to extractPictures; it is set before the join.
    m_stop = true;
    if (m_copying.joinable())
        m_copying.join();
}

void BackupPictures::finishCopying(bool wanted) {
    // Unwanted copies are told to stop before the join; wanted ones are waited for in full.
    if (!wanted)
        m_stop = true;
    if (m_copying.joinable())
        m_copying.join();
    if (wanted) {
        if (m_copyingError)
            std::rethrow_exception(m_copyingError);
        return;
    }
    // Each early target is removed and dropped from m_created; empty entries are bills without a
    // picture.
    for (const QString& p : std::as_const(m_early))
        if (!p.isEmpty()) {
            QFile::remove(p);
            m_created.removeAll(p);
        }
    m_early.clear();
}

QString BackupPictures::newPicture() {
    const QString path = BillStore::newPictureFileName(&m_nextPicture);
    m_created << path;
    return path;
}

QStringList BackupPictures::nameAll() {
    // One entry per picture of the backup; e.g. lengths {10, 0, 7} give two new names with an
    // empty entry between them.
    QStringList names(m_file.pictureCount());
    for (qsizetype i = 0; i < names.size(); ++i)
        if (m_file.pictureLength(int(i)) > 0)
            names[i] = newPicture();
    return names;
}

QString BackupPictures::write(const QSqlDatabase& backup, const MainItemFlag& bill, int row) {
    // A current backup holds pictures by row; an older one keeps the bytes in the bill's page
    // table, read from its first row.
    if (m_file.format() == BackupFile::Format::Current) {
        if (m_file.pictureLength(row) == 0)
            return {};
        const QString path = newPicture();
        m_file.extractPicture(row, path);
        return m_keepNames ? underOriginalName(backup, bill, path) : path;
    }
    if (!Sql::columnNames(backup, bill.typeTable).contains(bytesColumn()))
        return {};
    const QByteArray bytes =
        Sql::scalar(backup, QStringLiteral("SELECT %1 FROM %2").arg(q(bytesColumn()), q(bill.typeTable)) +
                                Sql::naturalOrder() + QStringLiteral(" LIMIT 1"))
            .toByteArray();
    if (bytes.isEmpty())
        return {};
    const QString path = newPicture();
    QFile f(path);
    // errno is cleared so that the failure report carries the error of this write only.
    errno = 0;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush())
        BackupFile::fail(DeviceWriteFailure(f, errno));
    return path;
}

QString BackupPictures::underOriginalName(const QSqlDatabase& backup, const MainItemFlag& bill,
                                          const QString& written) {
    const QString original =
        Sql::scalar(backup, QStringLiteral("SELECT %1 FROM %2").arg(q(pathColumn()), q(bill.typeTable)) +
                                Sql::naturalOrder() + QStringLiteral(" LIMIT 1"))
            .toString();
    const QString name = BillStore::pictureFileName(original);
    // A name that is empty or begins with a dot is not taken over; the fresh name stays.
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return written;
    const QString wanted = AppPaths::pictureDir() + name;
    if (wanted == written || BillStore::pictureNameShared(name))
        return written;
    if (!QFileInfo::exists(wanted)) {
        // A failed rename keeps the fresh file, which is still in m_created.
        if (!QFile::rename(written, wanted))
            return written;
        m_created.removeAll(written);
        m_created << wanted;
        return wanted;
    }
    // The folder has the picture already (a copy from the same folder).
    QFile a(written);
    QFile b(wanted);
    // Identical bytes let the existing file serve and the fresh copy go; the existing file never
    // enters m_created, so it is not removed later.
    if (a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && a.size() == b.size() &&
        a.readAll() == b.readAll()) {
        a.close();
        QFile::remove(written);
        m_created.removeAll(written);
        return wanted;
    }
    return written;
}

void BackupPictures::sync() const {
    if (m_created.isEmpty())
        return;
    const QByteArray folder = QFile::encodeName(AppPaths::pictureDir());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // One call for the whole file system costs less than one per picture.
    const bool synced = fd >= 0 && ::syncfs(fd) == 0;
    const int error = errno;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        BackupFile::fail(QStringLiteral("无法把图片写入磁盘 %1：%2")
                             .arg(AppPaths::pictureDir(), QString::fromLocal8Bit(strerror(error))));
}
