#pragma once

#include "exchange/BackupFile.h"
#include "exchange/BackupLinkedRecords.h"
#include "exchange/BackupPictures.h"
#include "store/MainItemFlag.h"
#include "store/Sql.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QStringList>

#include <functional>

class BillStore;

// One import of a system backup on the calling thread. The backup's database is extracted into
// the temporary database and checked before the live store is touched, and every change to the
// live store happens in one transaction. The temporary database, and the picture files written
// for an import that did not complete, are removed again when the object goes.
class BackupImport {
public:
    using Progress = std::function<void(qint64 done, qint64 total)>;
    struct Counts {
        int added = 0;      // bills added with new tables
        int merged = 0;     // bills whose records were appended to a live bill
        int references = 0; // reference records appended
    };

    explicit BackupImport(const QString& backupPath);
    ~BackupImport();
    BackupImport(const BackupImport&) = delete;
    BackupImport& operator=(const BackupImport&) = delete;

    // Bills are merged into live bills of the same type and name or added as new bills; the
    // reference records are appended.
    Counts importAll(const Progress& progress = {});
    // The reference records only; pictures are not read.
    Counts importInformation();
    // Pictures keep the file names they had where the folder and store allow it (a copy of a
    // whole store), instead of taking the next free names.
    void keepPictureNames() { m_pictures.keepNames(); }
    // How the import is told in the audit log: "导入系统备份" from the backup file unless said
    // otherwise (a store copied from another store).
    void describeAs(const QString& action, const QString& source) {
        m_auditAction = action;
        m_auditSource = source;
    }

private:
    // Extracts and checks the backup's database. Pictures are copied meanwhile when the import
    // will most likely write all of them.
    void openDatabase(bool copyPicturesMeanwhile = false);
    // An import into an empty store writes every picture of a current backup: they are copied on
    // a thread of their own while the database is checked and read. Does nothing where that does
    // not hold or cannot be seen yet.
    void startCopyingPictures();
    QList<MainItemFlag> readBills();
    int resolveType(BillStore& store, const MainItemFlag& bill) const;
    // An empty store can be made from the backup's own database as a whole when that holds
    // nothing this program would not have made itself; merging bill by bill creates every table
    // on its own, which costs more the more tables the store has.
    bool liveStoreHoldsNothing() const; // no bill, reference record or void
    bool canStartFromImage(const QList<MainItemFlag>& bills);
    Counts startFromImage(BillStore& store, const QList<MainItemFlag>& bills, const Progress& progress);
    void mergeBill(const MainItemFlag& bill, const MainItemFlag& live);
    // Where each backup history record went, for the records that name them.
    BackupLinkedRecords::HistoryMoves m_historyMoves;
    void addBill(BillStore& store, const MainItemFlag& bill, int row, int typeIndex);
    int appendReferences();
    [[noreturn]] void damaged(const QString& detail) const;

    QString m_path;
    BackupFile m_file;
    QSqlDatabase m_backup;
    QSqlDatabase m_live;
    QStringList m_backupTypes;
    QSet<QString> m_backupTables;                             // tables of the image, read once
    QHash<QString, QList<Sql::ColumnDef>> m_billTableColumns; // the bills' tables in the image

    BackupPictures m_pictures{m_file};
    QString m_auditAction = QStringLiteral("导入系统备份");
    QString m_auditSource;
    // The audit entry of an import that brought these counts.
    QString auditDetails(const Counts& counts) const;
};
