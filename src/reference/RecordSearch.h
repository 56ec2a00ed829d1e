#pragma once

#include "reference/ReferenceTable.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

// The look-up of a reference record by the text typed into a bill item. Texts are compared after
// folding the ASCII letters A-Z to a-z; every other character (Chinese among them) compares exactly.
namespace RecordSearch {

enum class Kind { OwnAccount, BusinessUnit, Contact, Purpose };

QString foldAscii(const QString& text);

// Positions of the matching records, in table order: first the records whose code equals the
// text; if none, those whose name begins with it (nameColumn >= 0, text not empty); if none
// either, those whose code is empty or contains the text.
QList<int> matchCodeOrName(const QList<QStringList>& records, int codeColumn, int nameColumn,
                           const QString& text);

struct Lookup {
    QStringList names;             // the table's column names after its key, trimmed
    QList<QStringList> candidates; // the matching records' texts in the same order
};

// Reads the kind's table from the bill store and finds the candidates for the text: every own
// account; business units by code, "单位名称", code part; contacts by code, "姓名", code part;
// purposes by code (column 2 after the key) then code part, or all of them for an empty text.
// Throws StoreError when the table or a column it needs is missing.
Lookup lookup(Kind kind, const QString& text = QString());

// The records that a text names without anyone to choose among candidates (the rows of a data
// file): business units, contacts and purposes whose code equals the text, letters folded as
// above; own accounts, which have no code, whose first column (the account's name) or "银行帐号"
// equals the text. Texts and stored values are compared without their surrounding white space;
// candidates come in table order, each once.
//
// Each kind's table is read once, at its first look-up, as the texts its records are found by
// and their row numbers, and a record's other columns are read when a look-up first finds it; so a
// look-up costs the same whether the table holds ten records or a hundred thousand. The index
// answers from the tables as they stood then: one serves a run of rows, and a run that may follow
// a change of the records takes a new one.
class ExactIndex {
public:
    // Throws StoreError when the table or the column it is searched by is missing (again at the
    // next look-up: nothing is kept of a table that failed).
    Lookup find(Kind kind, const QString& text);

private:
    struct Table {
        QStringList fields; // the stored column names after the key
        QStringList names;  // the same, trimmed
        // The row ids of the records found by a text, in table order: the first, and any more
        // (few tables have codes twice).
        QHash<QString, qint64> firstId;
        QHash<QString, QList<qint64>> moreIds;
    };
    static std::shared_ptr<const Table> read(Kind kind);
    std::array<std::shared_ptr<const Table>, 4> m_tables;
    std::array<std::unique_ptr<ReferenceTable::ById>, 4> m_byId;
    std::array<QHash<qint64, QStringList>, 4> m_records; // whole records found so far, by row id
};

QString tableOf(Kind kind);

} // namespace RecordSearch
