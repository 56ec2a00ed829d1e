#pragma once

#include "exchange/BackupFile.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>

// The stage of a backup import that follows the history records: what names a history record by
// its bill's table and number (voids, who printed each record, books of blank leaves and their
// leaves, the bills' leaf reminders and approval rules) goes to the live table and number its
// record went to, and the audit log comes along whole into a store that has none. Runs in the
// import's transaction; a backup table that cannot be read is told as a damaged backup.
class BackupLinkedRecords {
public:
    // Where a backup history table's records went: the live table, and the new numbers (empty
    // when the numbers stayed).
    struct HistoryMove {
        QString liveTable;
        QHash<qint64, qint64> numbers;
    };
    using HistoryMoves = QHash<QString, HistoryMove>; // by the backup's history table

    BackupLinkedRecords(const BackupFile& file, const QSqlDatabase& backup, const QSqlDatabase& live,
                        const HistoryMoves& moves);
    void carry();

private:
    // The voids of the backup's bills, moved onto their history records in the live store.
    void appendVoids();
    void appendPrintRecords();

    const BackupFile& m_file;
    QSqlDatabase m_backup;
    QSqlDatabase m_live;
    const HistoryMoves& m_moves;
};
