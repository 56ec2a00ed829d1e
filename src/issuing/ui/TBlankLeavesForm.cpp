/*
 * Lets the operator keep a register of books of blank bill leaves for the bill chosen at the top:
 * register a book with its first serial and count, close or reopen it, set the low-stock reminder,
 * and mark a chosen unused leaf as skipped, lost or written by hand. Every action goes through
 * BlankLeaves inside guarded and then calls showBill, which re-applies the role limits and reloads
 * the reminder and the book list; showBooks in turn keeps the chosen book and calls showLeaves.
 * The bill's history table, held as the item data of the bill selector, keys every call, and
 * chosenBook and chosenLeaf give the current selections.
 */
#include "issuing/ui/TBlankLeavesForm.h"

#include "issuing/CurrencyTable.h"
#include "issuing/DayCheckReport.h"
#include "issuing/ui/TDayCheckForm.h"
#include "platform/Clock.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/RoleLimit.h"
#include "reference/ReferenceTable.h"
#include "store/Roles.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Builds a read-only list where one whole row at a time is chosen; each of the dialog's lists is
// built here.
QTableWidget* makeList(QWidget* parent, const QStringList& headers) {
    auto* list = new QTableWidget(0, int(headers.size()), parent);
    list->setHorizontalHeaderLabels(headers);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the next control instead of through every cell.
    list->setTabKeyNavigation(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->verticalHeader()->hide();
    list->horizontalHeader()->setStretchLastSection(true);
    return list;
}

QDateEdit* makeDate(QWidget* parent) {
    // Starts at Clock::today(), so the received and written dates default to the current day.
    auto* edit = new QDateEdit(Clock::today(), parent);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    return edit;
}
} // namespace

TBlankLeavesForm::TBlankLeavesForm(QWidget* parent, const QList<MainItemFlag>& bills,
                                   const QStringList& typeNames, const QString& current)
    : QDialog(parent), m_bills(bills), m_typeNames(typeNames) {
    setObjectName(QStringLiteral("TBlankLeavesForm"));
    setWindowTitle(QStringLiteral("票据登记簿"));
    resize(980, 680);

    // Each item's data is the bill's history table, which historyTable() reads back for every
    // store call.
    billSelector = new QComboBox(this);
    billSelector->setAccessibleName(QStringLiteral("票据"));
    for (const MainItemFlag& b : m_bills)
        billSelector->addItem(typeNames.value(b.typeIndex) + QLatin1Char('/') + b.billName, b.historyTable);
    reminderEdit = new QSpinBox(this);
    // Allows 0 to 1000 leaves as the threshold for the low-stock reminder.
    reminderEdit->setRange(0, 1000);
    reminderEdit->setAccessibleName(QStringLiteral("提醒张数"));
    saveReminderButton = new QPushButton(QStringLiteral("保存提醒"), this);
    reminderLabel = new QLabel(this);
    reminderLabel->setStyleSheet(QStringLiteral("color: red"));
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("票据："), this));
    top->addWidget(billSelector, 1);
    top->addSpacing(16);
    top->addWidget(new QLabel(QStringLiteral("未用张数不多于"), this));
    top->addWidget(reminderEdit);
    top->addWidget(new QLabel(QStringLiteral("张时提醒"), this));
    top->addWidget(saveReminderButton);
    top->addWidget(reminderLabel);

    // Registering a book.
    auto* register_ = new QGroupBox(QStringLiteral("登记票据本"), this);
    accountSelector = new QComboBox(register_);
    accountSelector->setAccessibleName(QStringLiteral("帐户"));
    firstSerialEdit = new QLineEdit(register_);
    firstSerialEdit->setAccessibleName(QStringLiteral("首张号码"));
    // Only digits, at most 16 of them; an empty field passes the validator, so addBook checks for
    // it itself.
    firstSerialEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,16}")), firstSerialEdit));
    firstSerialEdit->setPlaceholderText(QStringLiteral("票据上印的号码，最多 16 位"));
    countEdit = new QSpinBox(register_);
    // A book holds 1 to 1000 leaves, 25 unless changed.
    countEdit->setRange(1, 1000);
    countEdit->setValue(25);
    countEdit->setAccessibleName(QStringLiteral("张数"));
    receivedEdit = makeDate(register_);
    receivedEdit->setAccessibleName(QStringLiteral("领用日期"));
    addBookButton = new QPushButton(QStringLiteral("登记票据本"), register_);
    auto* registerRow = new QHBoxLayout(register_);
    for (const auto& [label, widget] : {std::pair<const char*, QWidget*>{"帐户", accountSelector},
                                        {"首张号码", firstSerialEdit},
                                        {"张数", countEdit},
                                        {"领用日期", receivedEdit}}) {
        registerRow->addWidget(new QLabel(QString::fromUtf8(label), register_));
        // The account and the serial stretch; the count and the date keep their natural width.
        registerRow->addWidget(widget, widget == accountSelector || widget == firstSerialEdit ? 1 : 0);
    }
    registerRow->addWidget(addBookButton);

    bookList = makeList(this, {QStringLiteral("帐户"), QStringLiteral("首张号码"), QStringLiteral("末张号码"),
                               QStringLiteral("张数"), QStringLiteral("未用"), QStringLiteral("领用日期"),
                               QStringLiteral("状态")});
    bookList->setAccessibleName(QStringLiteral("票据本"));
    closeBookButton = new QPushButton(QStringLiteral("关闭票据本"), this);
    auto* bookButtons = new QHBoxLayout;
    bookButtons->addWidget(new QLabel(QStringLiteral("票据本："), this));
    bookButtons->addStretch();
    bookButtons->addWidget(closeBookButton);

    stateFilter = new QComboBox(this);
    stateFilter->setAccessibleName(QStringLiteral("状态"));
    stateFilter->addItem(QStringLiteral("全部"));
    stateFilter->addItems(BlankLeaves::states());
    auto* leafTop = new QHBoxLayout;
    leafTop->addWidget(new QLabel(QStringLiteral("票据本中的票据纸，状态："), this));
    leafTop->addWidget(stateFilter);
    leafTop->addStretch();
    leafList = makeList(this, {QStringLiteral("纸号"), QStringLiteral("状态"), QStringLiteral("序号"),
                               QStringLiteral("日期"), QStringLiteral("收款人"), QStringLiteral("金额"),
                               QStringLiteral("用途"), QStringLiteral("操作员"), QStringLiteral("原因")});
    leafList->setAccessibleName(QStringLiteral("票据纸"));

    // Marking the chosen unused leaf.
    auto* marks = new QGroupBox(QStringLiteral("登记所选的未用票据纸"), this);
    reasonEdit = new QLineEdit(marks);
    reasonEdit->setAccessibleName(QStringLiteral("原因"));
    skipButton = new QPushButton(QStringLiteral("记为跳过"), marks);
    lostButton = new QPushButton(QStringLiteral("记为遗失"), marks);
    payeeEdit = new QLineEdit(marks);
    payeeEdit->setAccessibleName(QStringLiteral("收款人"));
    amountEdit = new QLineEdit(marks);
    amountEdit->setAccessibleName(QStringLiteral("金额"));
    currencySelector = new QComboBox(marks);
    currencySelector->addItems(CurrencyTable::names());
    currencySelector->setAccessibleName(QStringLiteral("币种"));
    writtenDateEdit = makeDate(marks);
    writtenDateEdit->setAccessibleName(QStringLiteral("日期"));
    purposeEdit = new QLineEdit(marks);
    purposeEdit->setAccessibleName(QStringLiteral("用途"));
    handWrittenButton = new QPushButton(QStringLiteral("记为手工开出"), marks);
    auto* markGrid = new QVBoxLayout(marks);
    auto* markRow1 = new QHBoxLayout;
    markRow1->addWidget(new QLabel(QStringLiteral("原因"), marks));
    markRow1->addWidget(reasonEdit, 1);
    markRow1->addWidget(skipButton);
    markRow1->addWidget(lostButton);
    auto* markRow2 = new QHBoxLayout;
    for (const auto& [label, widget] : {std::pair<const char*, QWidget*>{"收款人", payeeEdit},
                                        {"金额", amountEdit},
                                        {"币种", currencySelector},
                                        {"日期", writtenDateEdit},
                                        {"用途", purposeEdit}}) {
        markRow2->addWidget(new QLabel(QString::fromUtf8(label), marks));
        markRow2->addWidget(widget, widget == payeeEdit || widget == purposeEdit ? 1 : 0);
    }
    markRow2->addWidget(handWrittenButton);
    markGrid->addLayout(markRow1);
    markGrid->addLayout(markRow2);

    dayCheckButton = new QPushButton(QStringLiteral("日核对表…"), this);
    closeButton = new QPushButton(QStringLiteral("关闭"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(dayCheckButton);
    bottom->addStretch();
    bottom->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(register_);
    layout->addLayout(bookButtons);
    // The leaf list gets stretch 5 against the book list's 2, as it usually has many more rows.
    layout->addWidget(bookList, 2);
    layout->addLayout(leafTop);
    layout->addWidget(leafList, 5);
    layout->addWidget(marks);
    layout->addLayout(bottom);
    const QList<QPushButton*> commands{saveReminderButton, addBookButton,     closeBookButton, skipButton,
                                       lostButton,         handWrittenButton, dayCheckButton,  closeButton};
    // Without auto-default, a button does not become the default just by taking focus, so only the
    // button chosen in the focus handler below answers Enter.
    for (QPushButton* b : commands)
        b->setAutoDefault(false);
    // Enter gives the command of the fields the focus is in: the reminder is saved, the book
    // registered, the hand-written leaf recorded. Elsewhere (the lists, the reason, which goes with
    // two commands) it gives none.
    connect(qApp, &QApplication::focusChanged, this, [this, commands, register_](QWidget*, QWidget* now) {
        // focusChanged is sent for focus moves in every window of the application; only moves into
        // this dialog are handled.
        if (!now || now->window() != this)
            return;
        QPushButton* command = nullptr;
        if (now == reminderEdit || reminderEdit->isAncestorOf(now))
            command = saveReminderButton;
        else if (register_->isAncestorOf(now))
            command = addBookButton;
        else
            for (QWidget* field :
                 {static_cast<QWidget*>(payeeEdit), static_cast<QWidget*>(amountEdit),
                  static_cast<QWidget*>(currencySelector), static_cast<QWidget*>(writtenDateEdit),
                  static_cast<QWidget*>(purposeEdit)})
                if (now == field || field->isAncestorOf(now))
                    command = handWrittenButton;
        // Exactly one command, or none when the focus is elsewhere, is left as the default.
        for (QPushButton* b : commands)
            b->setDefault(b == command);
    });

    // The index the signal sends is dropped; showBill reads the current bill again itself.
    connect(billSelector, &QComboBox::currentIndexChanged, this, &TBlankLeavesForm::showBill);
    connect(saveReminderButton, &QPushButton::clicked, this, &TBlankLeavesForm::saveReminder);
    connect(addBookButton, &QPushButton::clicked, this, &TBlankLeavesForm::addBook);
    connect(closeBookButton, &QPushButton::clicked, this, &TBlankLeavesForm::toggleBookClosed);
    connect(bookList, &QTableWidget::itemSelectionChanged, this, [this] {
        // Keeps the button's text in step with the chosen book: a closed book offers 重新启用, an open
        // one 关闭票据本.
        const qint64 id = chosenBook();
        for (const BlankLeaves::Book& b : std::as_const(m_books))
            if (b.id == id)
                closeBookButton->setText(b.closed ? QStringLiteral("重新启用")
                                                  : QStringLiteral("关闭票据本"));
        showLeaves();
    });
    connect(stateFilter, &QComboBox::currentIndexChanged, this, &TBlankLeavesForm::showLeaves);
    connect(skipButton, &QPushButton::clicked, this, &TBlankLeavesForm::markSkipped);
    connect(lostButton, &QPushButton::clicked, this, &TBlankLeavesForm::markLost);
    connect(handWrittenButton, &QPushButton::clicked, this, &TBlankLeavesForm::markHandWritten);
    connect(dayCheckButton, &QPushButton::clicked, this, &TBlankLeavesForm::openDayCheck);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::accept);

    fillAccounts();
    // findData gives -1 when the named table is not among the bills; index 0 is already current
    // after the items were added, so only a later match changes it.
    const int start = billSelector->findData(current);
    if (start > 0)
        billSelector->setCurrentIndex(start);
    // Called directly because setting the current index does not signal when the index stays at 0.
    showBill();
}

QString TBlankLeavesForm::historyTable() const {
    // Empty when there are no bills, as the selector then has no current item; showBill and
    // showBooks treat that as no bill.
    return billSelector->currentData().toString();
}

qint64 TBlankLeavesForm::chosenBook() const {
    const int row = bookList->currentRow();
    // currentRow can stay set after the selection is cleared, so the first cell must also be
    // selected; 0 stands for no book throughout this dialog.
    if (row < 0 || row >= m_books.size() || !bookList->item(row, 0) || !bookList->item(row, 0)->isSelected())
        return 0;
    return m_books.at(row).id;
}

void TBlankLeavesForm::fillAccounts() {
    guarded(this, [this] {
        const QString name = QStringLiteral("开户名称");
        const QString number = QStringLiteral("银行帐号");
        // Records whose bank account number is blank are skipped; each item shows name and number,
        // and its data is the trimmed number, which addBook passes as the account.
        for (const StoredRecord& r : ReferenceTable(QStringLiteral("本单位帐户")).records({name, number}))
            if (!r.values.value(1).trimmed().isEmpty())
                accountSelector->addItem(r.values.value(0) + QLatin1Char(' ') + r.values.value(1),
                                         r.values.value(1).trimmed());
    });
}

void TBlankLeavesForm::showBill() {
    // Everything that acts on a bill is enabled only when a bill is chosen; the role limits come
    // after this so that this pass does not turn back on what they turn off.
    const bool any = !historyTable().isEmpty();
    for (QWidget* w :
         std::initializer_list<QWidget*>{reminderEdit, saveReminderButton, addBookButton, closeBookButton,
                                         skipButton, lostButton, handWrittenButton, dayCheckButton})
        w->setEnabled(any);
    // What the user's role on a shared store may not change stays off, saying why.
    for (QWidget* w : std::initializer_list<QWidget*>{reminderEdit, saveReminderButton})
        limitByRole(w, Roles::whyNot(Roles::Right::ChangeBills));
    for (QWidget* w : std::initializer_list<QWidget*>{addBookButton, closeBookButton, skipButton, lostButton,
                                                      handWrittenButton})
        limitByRole(w, Roles::whyNot(Roles::Right::ChangeBooks));
    guarded(this, [this, any] {
        // With no bill there is nothing to read, so the default threshold is shown and the
        // reminder text is emptied.
        reminderEdit->setValue(any ? BlankLeaves::reminderThreshold(historyTable())
                                   : BlankLeaves::kDefaultReminder);
        reminderLabel->setText(any ? BlankLeaves::lowStockReminder(historyTable()) : QString());
    });
    showBooks();
}

void TBlankLeavesForm::showBooks() {
    // The chosen book's id is taken before the list is emptied, so the same book can be chosen
    // again after the reload.
    const qint64 kept = chosenBook();
    // The list and m_books are emptied outside guarded, so a failed load leaves both empty instead
    // of one stale and one new.
    bookList->setRowCount(0);
    m_books.clear();
    guarded(this, [this] {
        if (historyTable().isEmpty())
            return;
        m_books = BlankLeaves::books(historyTable());
        QHash<qint64, int> unused;
        // Counts unused leaves per book id; a book with three unused leaves gets unused[id] == 3,
        // and a book with none reads 0 through value().
        for (const BlankLeaves::Leaf& l : BlankLeaves::leaves(historyTable(), BlankLeaves::unused()))
            ++unused[l.book];
        bookList->setRowCount(int(m_books.size()));
        for (int r = 0; r < m_books.size(); ++r) {
            const BlankLeaves::Book& b = m_books.at(r);
            const QStringList cells{b.account,
                                    b.firstSerial,
                                    b.lastSerial(),
                                    QString::number(b.count),
                                    QString::number(unused.value(b.id)),
                                    b.received,
                                    b.closed ? QStringLiteral("已关闭") : QStringLiteral("使用中")};
            for (int c = 0; c < cells.size(); ++c)
                bookList->setItem(r, c, new QTableWidgetItem(cells.at(c)));
        }
        bookList->resizeColumnsToContents();
    });
    // Chooses the row with the kept id, or the first row when no book was chosen; when the kept
    // book has gone, nothing is chosen.
    for (int r = 0; r < m_books.size(); ++r)
        if (m_books.at(r).id == kept || (kept == 0 && r == 0))
            bookList->selectRow(r);
    // selectRow already leads to showLeaves through the selection signal, but with no row chosen
    // that signal may not come, and the leaf list must still be refreshed.
    showLeaves();
}

void TBlankLeavesForm::showLeaves() {
    leafList->setRowCount(0);
    const qint64 book = chosenBook();
    if (book == 0)
        return;
    guarded(this, [this, book] {
        // Index 0 is 全部, which is passed as an empty state; any other entry passes its state name.
        const QString state = stateFilter->currentIndex() > 0 ? stateFilter->currentText() : QString();
        QList<BlankLeaves::Leaf> shown;
        // Leaves come for the whole bill and are kept here only when they belong to the chosen
        // book.
        for (const BlankLeaves::Leaf& l : BlankLeaves::leaves(historyTable(), state))
            if (l.book == book)
                shown << l;
        leafList->setRowCount(int(shown.size()));
        for (int r = 0; r < shown.size(); ++r) {
            const BlankLeaves::Leaf& l = shown.at(r);
            const QStringList cells{
                l.serial,  l.state,        l.historyNumber > 0 ? QString::number(l.historyNumber) : QString(),
                l.date,    l.payee,        LeafAmountText(l),
                l.purpose, l.operatorName, l.reason};
            for (int c = 0; c < cells.size(); ++c)
                leafList->setItem(r, c, new QTableWidgetItem(cells.at(c)));
            // Unused leaves keep the default colour; issued ones are dark green and every other
            // state, such as skipped or lost, dark red.
            if (l.state != BlankLeaves::unused())
                leafList->item(r, 1)->setForeground(l.state == BlankLeaves::issued() ? Qt::darkGreen
                                                                                     : Qt::darkRed);
        }
        leafList->resizeColumnsToContents();
    });
}

void TBlankLeavesForm::addBook() {
    // No account item exists until 本单位帐户 has a record with a bank number, and a book cannot be
    // registered without one.
    if (accountSelector->currentIndex() < 0) {
        Prompter::instance().warning(this, QStringLiteral("请先在“本单位帐户”中登记开票用的帐户。"));
        return;
    }
    if (firstSerialEdit->text().isEmpty()) {
        Prompter::instance().warning(this, QStringLiteral("请输入首张号码（票据上印的号码）。"));
        firstSerialEdit->setFocus();
        return;
    }
    guarded(this, [this] {
        // The received date is stored as yyyy-MM-dd through Qt::ISODate; the new book's id comes
        // back so it can be chosen below.
        const qint64 id = BlankLeaves::addBook(historyTable(), accountSelector->currentData().toString(),
                                               firstSerialEdit->text(), countEdit->value(),
                                               receivedEdit->date().toString(Qt::ISODate));
        firstSerialEdit->clear();
        // showBill refreshes the reminder as well as the lists, since a new book changes the count
        // of unused leaves.
        showBill();
        // Runs after showBill has reloaded m_books, so the new book's row can be found; with
        // single selection it replaces the book showBooks kept.
        for (int r = 0; r < m_books.size(); ++r)
            if (m_books.at(r).id == id)
                bookList->selectRow(r);
    });
}

void TBlankLeavesForm::toggleBookClosed() {
    const qint64 id = chosenBook();
    if (id == 0) {
        Prompter::instance().warning(this, QStringLiteral("请先选择票据本。"));
        return;
    }
    for (const BlankLeaves::Book& b : std::as_const(m_books))
        if (b.id == id) {
            // Only closing asks first, giving the book's serial range; reopening a closed book
            // goes ahead without a question.
            if (!b.closed &&
                !Prompter::instance().question(
                    this, QStringLiteral("关闭票据本 %1 至 %2 后，打印不再使用其中未用的票据纸。要关闭吗？")
                              .arg(b.firstSerial, b.lastSerial())))
                return;
            // The second argument is the state the book goes to, the opposite of its current one;
            // b is still valid here because m_books is reloaded only after the loop.
            guarded(this, [&] { BlankLeaves::closeBook(id, !b.closed); });
            break;
        }
    // Runs even when the book was not found or the call failed, so the dialog shows what the store
    // now holds.
    showBill();
}

void TBlankLeavesForm::saveReminder() {
    // The dialog is refreshed either way, so after a failed save the field goes back to the stored
    // threshold.
    guarded(this, [this] { BlankLeaves::setReminderThreshold(historyTable(), reminderEdit->value()); });
    showBill();
}

QString TBlankLeavesForm::chosenLeaf() {
    const int row = leafList->currentRow();
    // As with chosenBook, a current row whose cell is not selected counts as no choice; the
    // operator is told and an empty serial comes back.
    if (row < 0 || !leafList->item(row, 0) || !leafList->item(row, 0)->isSelected()) {
        Prompter::instance().warning(this, QStringLiteral("请先在列表中选择一张票据纸。"));
        return {};
    }
    return leafList->item(row, 0)->text();
}

void TBlankLeavesForm::markSkipped() {
    markUnused(&BlankLeaves::markSkipped);
}

void TBlankLeavesForm::markLost() {
    markUnused(&BlankLeaves::markLost);
}

// Shared by 记为跳过 and 记为遗失: mark is called with the history table, the leaf serial and the reason
// text.
void TBlankLeavesForm::markUnused(void (*mark)(const QString&, const QString&, const QString&)) {
    const QString serial = chosenLeaf();
    // The reason is cleared and the lists reloaded only when guarded reports success, so a failed
    // mark keeps what was typed.
    if (!serial.isEmpty() && guarded(this, [&] { mark(historyTable(), serial, reasonEdit->text()); })) {
        reasonEdit->clear();
        showBill();
    }
}

void TBlankLeavesForm::markHandWritten() {
    const QString serial = chosenLeaf();
    if (serial.isEmpty())
        return;
    // Only the unused leaf's serial comes from the list; the rest of the issue is read from the
    // hand-written fields.
    BlankLeaves::Issue issue;
    issue.payee = payeeEdit->text();
    issue.amount = amountEdit->text().trimmed();
    // The currency is stored as its index in CurrencyTable::names(), the order the selector was
    // filled in.
    issue.currency = currencySelector->currentIndex();
    issue.purpose = purposeEdit->text().trimmed();
    issue.date = writtenDateEdit->date().toString(Qt::ISODate);
    if (guarded(this, [&] { BlankLeaves::markHandWritten(historyTable(), serial, issue); })) {
        // On success the text fields are emptied while the currency and date stay, ready for the
        // next leaf written by hand.
        for (QLineEdit* e : {payeeEdit, amountEdit, purposeEdit})
            e->clear();
        showBill();
    }
}

void TBlankLeavesForm::openDayCheck() {
    // Opened modally for the bill now chosen, with the same list of bills and type names so it can
    // move to another bill.
    TDayCheckForm check(this, m_bills, m_typeNames, historyTable());
    check.exec();
}
