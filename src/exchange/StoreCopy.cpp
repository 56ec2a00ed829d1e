/*
 * Copies one store into another by writing a backup of the source to a scratch file and importing
 * that file into the target. Each phase switches the program's active store with openStore, so
 * after a successful copy the program is left working on the target. The target is checked for
 * emptiness before the backup is written and again just before the import. Every refusal is thrown
 * as StoreError, and the scratch file's destructor removes the backup on both success and failure.
 */
#include "exchange/StoreCopy.h"

#include "exchange/BackupImport.h"
#include "exchange/SaveBackUpThread.h"
#include "platform/AppPaths.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "store/StoreError.h"
#include "store/VoidedRecords.h"

#include <QCoreApplication>
#include <QFile>

namespace StoreCopy {

namespace {
// An empty URL names the folder's own store, so messages show a fixed label instead of a blank.
QString describe(const QString& url) {
    return url.isEmpty() ? QStringLiteral("本地数据库") : url;
}

// Thread connections are closed first so no connection opened on the previous URL is reused after
// the switch; the schema is then ensured on the new store.
void openStore(const QString& url) {
    Database::closeThreadConnections();
    Database::setStoreUrl(url);
    Schema::ensureDatabases();
}

// The scratch backup between the two stores, removed whatever happens.
class ScratchFile {
public:
    // The process id in the name keeps separate running processes from sharing one scratch file; a
    // leftover with the same name is removed first.
    ScratchFile()
        : m_path(AppPaths::tmpDir() +
                 QStringLiteral("StoreCopy-%1.SBF").arg(QCoreApplication::applicationPid())) {
        QFile::remove(m_path);
    }
    ~ScratchFile() { QFile::remove(m_path); }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    const QString& path() const { return m_path; }

private:
    QString m_path;
};
} // namespace

Result copy(const QString& fromUrl, const QString& toUrl, const Progress& progress) {
    if (fromUrl == toUrl)
        throw StoreError(QStringLiteral("源数据库和目标数据库相同"));
    // Declared before the first check that can throw after it, so its destructor deletes the
    // backup on every later exit path.
    const ScratchFile scratch;

    // The target is looked at first, so that a full store is refused before any work.
    openStore(toUrl);
    if (!BillStore::holdsNoBillOrRecord())
        throw StoreError(QStringLiteral("目标数据库 %1 不是空的，不能复制到其中。").arg(describe(toUrl)));

    openStore(fromUrl);
    {
        // Scoped so the saver is finished before the target is reopened; false means the source is
        // not cleared after the backup.
        SaveBackUpThread save(scratch.path(), false);
        save.run();
        // A bill whose picture file is missing stops the copy before the target is written.
        if (!save.billsWithoutPicture().isEmpty())
            throw StoreError(QStringLiteral("以下票据的图片文件不存在，没有复制：\n%1")
                                 .arg(save.billsWithoutPicture().join(QLatin1Char('\n'))));
    }

    openStore(toUrl);
    // Checked again because the target is only written if it is still empty when the import
    // starts.
    if (!BillStore::holdsNoBillOrRecord())
        throw StoreError(QStringLiteral("目标数据库 %1 不是空的，不能复制到其中。").arg(describe(toUrl)));
    BillStore().ensureBillTypeTable();
    BackupImport import(scratch.path());
    import.keepPictureNames();
    import.describeAs(QStringLiteral("复制数据库"), describe(fromUrl));
    const BackupImport::Counts counts = import.importAll(progress);
    // Both added and merged bills count as copied.
    return {counts.added + counts.merged, counts.references};
}

} // namespace StoreCopy
