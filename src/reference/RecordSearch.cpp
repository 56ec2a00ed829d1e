/*
 * Finds records of four reference tables by typed text. lookup reads a whole table and picks
 * candidates through matchCodeOrName's passes, while ExactIndex keeps, per kind, a map built on
 * first use from exact key text to record ids and reads only the records a key finds, keeping them
 * for later finds. Both return the trimmed column names with the candidate rows, and both raise
 * StoreError when a table lacks a column they need. Case folding touches only ASCII letters.
 */
#include "reference/RecordSearch.h"

#include "reference/ReferenceTable.h"
#include "store/StoreError.h"

#include <QSqlQuery>

namespace RecordSearch {

// Only ASCII A to Z become lower case; every other character, full-width letters included, is
// kept, so "ABC" matches "abc" but no other letters are folded.
QString foldAscii(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

// Three passes, the first that finds anything wins: code equal to the text; then name starting
// with the text, when a name column is given and the text is not empty; then code containing the
// text or blank. Example: codes "AB1" and "" with text "ab" and no name match give both rows in
// the third pass. Empty text finds only records with a blank code; a missing column reads as
// empty.
QList<int> matchCodeOrName(const QList<QStringList>& records, int codeColumn, int nameColumn,
                           const QString& text) {
    const QString t = foldAscii(text);
    auto pass = [&](auto&& matches) {
        QList<int> found;
        for (int i = 0; i < records.size(); ++i)
            if (matches(records.at(i)))
                found << i;
        return found;
    };
    QList<int> found = pass([&](const QStringList& r) { return foldAscii(r.value(codeColumn)) == t; });
    if (found.isEmpty() && nameColumn >= 0 && !t.isEmpty())
        found = pass([&](const QStringList& r) { return foldAscii(r.value(nameColumn)).startsWith(t); });
    if (found.isEmpty())
        found = pass([&](const QStringList& r) {
            const QString code = foldAscii(r.value(codeColumn));
            return code.isEmpty() || (!t.isEmpty() && code.contains(t));
        });
    return found;
}

QString tableOf(Kind kind) {
    switch (kind) {
    case Kind::OwnAccount:
        return QStringLiteral("本单位帐户");
    case Kind::BusinessUnit:
        return QStringLiteral("业务单位");
    case Kind::Contact:
        return QStringLiteral("联系人");
    case Kind::Purpose:
        return QStringLiteral("票据用途");
    }
    return {};
}

namespace {
// Searched among the trimmed names; a missing column is a StoreError naming the table and the
// column.
int columnOf(const QStringList& names, const QString& column, const QString& table) {
    const int c = names.indexOf(column);
    if (c < 0)
        throw StoreError(QStringLiteral("数据表“%1”没有“%2”列").arg(table, column));
    return c;
}
} // namespace

Lookup lookup(Kind kind, const QString& text) {
    const ReferenceTable table(tableOf(kind));
    const QStringList fields = table.fieldNames();
    Lookup result;
    for (const QString& f : fields)
        result.names << f.trimmed();

    QList<QStringList> records;
    for (const StoredRecord& r : table.records(fields))
        records << r.values;

    QList<int> found;
    switch (kind) {
    case Kind::OwnAccount:
        // Own accounts are never filtered: every record is a candidate whatever the text.
        result.candidates = records;
        return result;
    case Kind::BusinessUnit:
    case Kind::Contact: {
        const QString code = QStringLiteral("识别码");
        const QString name = kind == Kind::BusinessUnit ? QStringLiteral("单位名称") : QStringLiteral("姓名");
        found = matchCodeOrName(records, columnOf(result.names, code, table.name()),
                                columnOf(result.names, name, table.name()), text);
        break;
    }
    case Kind::Purpose:
        // Empty text lists every purpose; otherwise only the code column is searched, as no name
        // column is passed.
        if (text.isEmpty()) {
            result.candidates = records;
            return result;
        }
        // The code is the second column after the key, whatever its name.
        if (result.names.size() < 2)
            throw StoreError(QStringLiteral("数据表“%1”没有识别码列").arg(table.name()));
        found = matchCodeOrName(records, 1, -1, text);
        break;
    }
    // Candidates keep the table's record order.
    for (int i : found)
        result.candidates << records.at(i);
    return result;
}

namespace {
// The text a record is found by in a column, and the text a look-up searches for.
QString exactKey(Kind kind, const QString& text) {
    // Own-account keys are trimmed but keep their case; other kinds are also folded, and the index
    // and the searched text go through the same change.
    return kind == Kind::OwnAccount ? text.trimmed() : foldAscii(text.trimmed());
}
} // namespace

std::shared_ptr<const ExactIndex::Table> ExactIndex::read(Kind kind) {
    const ReferenceTable table(tableOf(kind));
    auto t = std::make_shared<Table>();
    t->fields = table.fieldNames();
    for (const QString& f : std::as_const(t->fields))
        t->names << f.trimmed();
    QStringList keyColumns;
    switch (kind) {
    case Kind::OwnAccount:
        // The first field and, when present, the 银行帐号 column are both keys, so an own account is
        // found by either.
        if (!t->fields.isEmpty())
            keyColumns << t->fields.at(0);
        if (t->names.contains(QStringLiteral("银行帐号")))
            keyColumns << t->fields.at(t->names.indexOf(QStringLiteral("银行帐号")));
        break;
    case Kind::BusinessUnit:
    case Kind::Contact:
        keyColumns << t->fields.at(columnOf(t->names, QStringLiteral("识别码"), table.name()));
        break;
    case Kind::Purpose:
        // The code is the second column after the key, whatever its name.
        if (t->names.size() < 2)
            throw StoreError(QStringLiteral("数据表“%1”没有识别码列").arg(table.name()));
        keyColumns << t->fields.at(1);
        break;
    }
    // Only the columns records are found by are read here; a record's other columns are read when
    // a look-up finds it, so the index of a large table stays small and quick to build.
    t->firstId.reserve(table.count());
    // Column 0 of each row is the record id and columns 1 on are the keyColumns in order; a key's
    // first id goes to firstId and further ids to moreIds.
    table.visitRecords(keyColumns, [&](const QSqlQuery& row) {
        const qint64 id = row.value(0).toLongLong();
        for (int c = 1; c <= keyColumns.size(); ++c) {
            const QString key = exactKey(kind, row.value(c).toString());
            const auto first = t->firstId.constFind(key);
            if (first == t->firstId.cend()) {
                t->firstId.insert(key, id);
                continue;
            }
            // An own account whose name is its number is found once.
            if (*first == id)
                continue;
            QList<qint64>& more = t->moreIds[key];
            // An id is added only if it differs from the last one added; for a key whose firstId
            // is 3, record 5 holding the key in two columns stores [5] once.
            if (more.isEmpty() || more.constLast() != id)
                more << id;
        }
    });
    return t;
}

Lookup ExactIndex::find(Kind kind, const QString& text) {
    // One index per kind, held in the slot size_t(kind), built on first use and kept for later
    // finds.
    std::shared_ptr<const Table>& table = m_tables.at(size_t(kind));
    if (!table)
        table = read(kind);
    Lookup result;
    result.names = table->names;
    const QString key = exactKey(kind, text);
    const auto first = table->firstId.constFind(key);
    if (first == table->firstId.cend())
        return result;
    // First id first, then the further ids in the order they were met.
    const QList<qint64> ids = QList<qint64>{*first} + table->moreIds.value(key);
    // Records already read for this kind are served from this cache; others are read by id through
    // a ById reader made on first need, and only found records are added.
    QHash<qint64, QStringList>& read = m_records.at(size_t(kind));
    for (qint64 id : ids) {
        auto record = read.constFind(id);
        if (record == read.cend()) {
            std::unique_ptr<ReferenceTable::ById>& byId = m_byId.at(size_t(kind));
            if (!byId)
                byId = std::make_unique<ReferenceTable::ById>(ReferenceTable(tableOf(kind)), table->fields);
            const StoredRecord r = byId->read(id);
            // A record deleted since the index was read is no longer found.
            if (r.rowId < 0)
                continue;
            record = read.insert(id, r.values);
        }
        result.candidates << *record;
    }
    return result;
}

} // namespace RecordSearch
