#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The register of blank leaves (票据登记簿): the books of pre-printed forms bought from the bank for
// a bill, each leaf with the serial printed on it and what became of it. A print of a bill with
// books takes the next unused leaf with its numbers; a bill without books prints as before.
// Store failures and refused changes throw StoreError.
namespace BlankLeaves {

QString bookTable(); // "票据本"
QString leafTable(); // "票据纸"

inline QString unused() {
    return QStringLiteral("未用");
}
inline QString issued() {
    return QStringLiteral("已开出");
}
inline QString voided() {
    return QStringLiteral("作废");
}
inline QString skipped() {
    return QStringLiteral("跳过");
}
inline QString handWritten() {
    return QStringLiteral("手工开出");
}
inline QString lost() {
    return QStringLiteral("遗失");
}
QStringList states(); // in that order

struct Book {
    qint64 id = 0;
    QString historyTable;
    QString account;
    QString firstSerial;
    int count = 0;
    QString received; // "2026-12-11"
    bool closed = false;
    QString lastSerial() const;
};

struct Leaf {
    qint64 id = 0;
    qint64 book = 0;
    QString historyTable;
    QString serial;
    QString state;
    qint64 historyNumber = 0;
    QString reason;
    QString date;
    QString payee;
    QString amount;
    int currency = 0;
    QString purpose;
    QString operatorName;
    QString time;
};

// The serial `offset` leaves after `first`, keeping its width: 0099 + 1 gives 0100. A serial is
// 1 to 16 digits.
QString serialAfter(const QString& first, int offset);

// Registers a book of `count` leaves (1..1000) from the serial `first`; its leaves are 未用.
// Refused when a serial is not 1 to 16 digits or a leaf of the bill already has one of its serials.
qint64 addBook(const QString& historyTable, const QString& account, const QString& first, int count,
               const QString& received);
void closeBook(qint64 id, bool closed = true);
QList<Book> books(const QString& historyTable = {});

QList<Leaf> leaves(const QString& historyTable, const QString& state = {});
std::optional<Leaf> leafOf(const QString& historyTable, const QString& serial);
// The leaf the next print of the bill takes: the first unused one of its open books, books in the
// order of their first serials. Nothing when the bill has no books or none is left.
std::optional<Leaf> nextUnused(const QString& historyTable);
bool hasBooks(const QString& historyTable);
int unusedCount(const QString& historyTable);
// The unused leaves of the bill's open books, in the order prints take them.
QList<Leaf> available(const QString& historyTable);
// The leaves that become 跳过 when the print takes `wanted` instead of the next unused one: the
// unused leaves before it in its book.
QList<Leaf> passedOver(const QString& historyTable, const QString& wanted);

// The reminder of a bill: when its unused leaves fall to the threshold (default 5, kept with the
// bill in the master table), the operator is told to register a new book.
constexpr int kDefaultReminder = 5;
int reminderThreshold(const QString& historyTable);
void setReminderThreshold(const QString& historyTable, int leaves);
// "空白票据只剩 3 张" for a bill with books whose unused leaves are at or below its threshold,
// empty otherwise.
QString lowStockReminder(const QString& historyTable);
// The same for many bills at once, by history table, only those with a reminder: one look at
// the books tells which bills have any, so bills without books cost nothing more.
QHash<QString, QString> lowStockReminders(const QStringList& historyTables);

// What a print writes on its leaf.
struct Issue {
    QString payee;
    QString amount;
    int currency = 0;
    QString purpose;
    QString date;
};

// Inside the print's transaction: takes the next unused leaf, or `wanted` when the operator says
// that leaf is in the printer (the unused leaves before it in the same book become 跳过, with the
// reason). Returns the serial, empty for a bill without books. Refused when `wanted` is not an
// unused leaf of the bill, or when the bill's books are used up.
QString take(const QString& historyTable, qint64 historyNumber, const Issue& issue,
             const QString& wanted = {});
// A print that never reached paper gives its leaf back (未用); one kept as voided voids it.
void giveBack(const QString& historyTable, const QString& serial);
void voidLeaf(const QString& historyTable, const QString& serial, const QString& reason);

// The operator's entries: a leaf passed over, lost, or written by hand.
void markSkipped(const QString& historyTable, const QString& serial, const QString& reason);
void markLost(const QString& historyTable, const QString& serial, const QString& reason);
void markHandWritten(const QString& historyTable, const QString& serial, const Issue& issue);

// 日核对表: per book, its leaves by state within the days (issued, voided, skipped, hand-written
// and lost leaves dated in the range; unused ones as they stand), which with the leaves used
// before and after the range add up to the book's count.
struct BookCheck {
    Book book;
    QList<Leaf> issued, voided, skipped, handWritten, lost, unused;
    int outsideRange = 0; // leaves used on other days
    bool addsUp() const;
};
struct DayCheck {
    QList<BookCheck> books;
    QStringList totals; // "人民币 ￥1,234.50", exact, per currency of the issued leaves
};
DayCheck dayCheck(const QString& historyTable, const QString& fromDay, const QString& toDay);

} // namespace BlankLeaves
