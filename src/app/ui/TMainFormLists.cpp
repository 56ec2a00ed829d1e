// The main window's two card lists: the bill types that have bills, and the bills of the chosen
// type, with their mouse rules (a press chooses, a release or double-click opens).
#include "app/ui/BillCardDelegate.h"
#include "app/ui/CardStyle.h"
#include "app/ui/TMainForm.h"
#include "app/ui/WelcomePanel.h"
#include "issuing/BlankLeaves.h"
#include "platform/ui/Prompter.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

// The type names are reloaded before asking which types have bills, so that the names shown and
// the indexes `typeIndexOf` returns come from the same table.
void TMainForm::fillTypeList() {
    m_store.reloadTypeNames();
    showTypeList(m_store.typesWithBills());
}

void TMainForm::showTypeList(const QStringList& withBills) {
    // Before the window is first laid out, the viewport has no width yet, so 200 pixels is used.
    typeList->setColumnWidth(0, typeList->viewport()->width() > 0 ? typeList->viewport()->width() : 200);
    typeList->clearContents();
    // There is always at least one row. With no type, it is a single blank item. The row-counting
    // in `listKeyPressed` stops at the first empty text, so this blank row is never counted.
    typeList->setRowCount(std::max<int>(1, withBills.size()));
    for (int r = 0; r < typeList->rowCount(); ++r)
        typeList->setItem(r, 0, new QTableWidgetItem(r < withBills.size() ? withBills.at(r) : QString()));
    typeList->setCurrentCell(0, 0);
    typeList->viewport()->update();
    // A newcomer sees where to begin instead of an empty list.
    welcomePanel->setVisible(withBills.isEmpty());
    billList->setVisible(!withBills.isEmpty());
}

// An index outside the table, including -1, lists nothing. `showBills` then clears the list and
// the location.
void TMainForm::listBills(int typeIndex) {
    const bool known = typeIndex >= 0 && typeIndex < m_store.typeNames().size();
    showBills(typeIndex, known ? m_store.billEntriesOfType(typeIndex) : QList<MainItemFlag>());
}

// Row 0 of the bill list holds the heading "<type>-列表", and bill i sits on row i+1. Every
// selection method keeps m_selectedBill equal to the current row minus 1.
void TMainForm::showBills(int typeIndex, const QList<MainItemFlag>& entries) {
    m_currentType = typeIndex;
    m_entries.clear();
    // The column reaches 200 pixels past the right edge of the "删除票据" button, so the cards line up
    // with the buttons.
    const int clientWidth = deleteBillButton->geometry().left() + deleteBillButton->width() + 200;
    billList->setFixedWidth(clientWidth + 2 * billList->frameWidth());
    billList->setColumnWidth(0, clientWidth);
    billList->clearContents();
    if (typeIndex < 0 || typeIndex >= m_store.typeNames().size()) {
        m_currentType = -1;
        locationLabel->setText(QStringLiteral("  目前位置："));
        // With no type, the list still shows 15 empty rows. Focus leaves it, because there is
        // nothing to choose.
        billList->setRowCount(15);
        m_selectedBill = -1;
        if (billList->hasFocus())
            typeList->setFocus();
        billList->viewport()->update();
        return;
    }
    const QString typeName = m_store.typeNames().at(typeIndex);
    locationLabel->setText(QStringLiteral("  目前位置：") + typeName);
    m_entries = entries;
    const int count = m_entries.size();
    // The list always has at least 15 rows. For example, 3 bills give 15 rows and 20 bills give
    // 21.
    billList->setRowCount(std::max(count + 1, 15));
    billList->setItem(0, 0, new QTableWidgetItem(typeName + QStringLiteral("-列表")));
    m_rememberedBillRow = 1;
    for (int i = 0; i < count; ++i)
        billList->setItem(i + 1, 0, new QTableWidgetItem(m_entries.at(i).billName.trimmed()));
    showLeafReminders();
    if (count > 0) {
        m_selectedBill = 0;
        billList->setCurrentCell(1, 0);
    } else {
        m_selectedBill = -1;
        if (billList->hasFocus())
            typeList->setFocus();
    }
    billList->viewport()->update();
}

// All the history tables are looked up in one call. Each reminder is then matched back to its card
// by history table. An empty reminder clears both the card mark and the tooltip.
void TMainForm::showLeafReminders() {
    guarded(this, [this] {
        QStringList tables;
        for (const MainItemFlag& e : std::as_const(m_entries))
            tables << e.historyTable;
        const QHash<QString, QString> reminders = BlankLeaves::lowStockReminders(tables);
        for (int i = 0; i < m_entries.size(); ++i)
            if (QTableWidgetItem* item = billList->item(i + 1, 0)) {
                const QString reminder = reminders.value(m_entries.at(i).historyTable);
                item->setData(BillCardDelegate::ReminderRole, reminder);
                item->setToolTip(reminder.isEmpty()
                                     ? QString()
                                     : reminder + QStringLiteral("，请在“票据登记簿”中登记新的票据本"));
            }
    });
    billList->viewport()->update();
}

// The first row of the refilled type list decides which bills are listed. Empty text there means
// the store has no type with bills, so nothing is listed.
void TMainForm::refreshAll() {
    guarded(this, [this] {
        m_entries.clear();
        m_store.ensureBillTypeTable();
        fillTypeList();
        m_highlightedTypeRow = 0;
        const QString first = typeList->item(0, 0) ? typeList->item(0, 0)->text() : QString();
        listBills(first.isEmpty() ? -1 : m_store.typeIndexOf(first));
    });
}

// The pointer stays valid only until m_entries is replaced, for example by `listBills`.
const MainItemFlag* TMainForm::selectedBill() const {
    if (m_selectedBill < 0 || m_selectedBill >= m_entries.size())
        return nullptr;
    return &m_entries.at(m_selectedBill);
}

int TMainForm::typeListRowAt(const QPoint& pos) const {
    return typeList->rowAt(pos.y());
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // This branch acts only while m_prepareStore is set. The filter removes itself from the menu
    // bar, so it fires on the first paint only.
    if (m_prepareStore && watched == menuBar() && event->type() == QEvent::Paint) {
        // Queued behind the painting, so that the window is on the screen before the store is read.
        QMetaObject::invokeMethod(this, &TMainForm::openAfterFirstPaint, Qt::QueuedConnection);
        menuBar()->removeEventFilter(this);
        return false;
    }
    // Key and focus events arrive on the tables themselves. Mouse events arrive on their
    // viewports, which the checks below handle.
    if ((watched == typeList || watched == billList) && typeList && billList) {
        auto* list = static_cast<QTableWidget*>(watched);
        if (event->type() == QEvent::KeyPress)
            return listKeyPressed(list, static_cast<QKeyEvent*>(event));
        // The focus mark comes and goes with the focus.
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)
            list->viewport()->update();
        return QMainWindow::eventFilter(watched, event);
    }
    const bool onTypeList = typeList && watched == typeList->viewport();
    const bool onBillList = billList && watched == billList->viewport();
    if (!onTypeList && !onBillList)
        return QMainWindow::eventFilter(watched, event);
    // Left-button events are consumed here (true), so QTableWidget never changes its own selection
    // on a click; these methods set the current cell instead. Qt sends press, release,
    // double-click, release. Only the second release, coming after the double-click, opens the
    // bill.
    auto* me = dynamic_cast<QMouseEvent*>(event);
    if (!me || me->button() != Qt::LeftButton)
        return QMainWindow::eventFilter(watched, event);
    const QPoint pos = me->position().toPoint();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (onTypeList)
            typeListPressed(pos);
        else
            billListPressed(pos);
        return true;
    case QEvent::MouseButtonDblClick:
        if (onTypeList) {
            typeListPressed(pos);
        } else {
            billListPressed(pos);
            billListDoubleClicked();
        }
        return true;
    case QEvent::MouseButtonRelease:
        if (onTypeList) {
            typeListReleased();
        } else {
            billListReleased();
            billListMouseUp();
        }
        return true;
    default:
        return QMainWindow::eventFilter(watched, event);
    }
}

void TMainForm::typeListPressed(const QPoint& pos) {
    guarded(this, [&] {
        const int row = typeListRowAt(pos);
        // A press within 8 pixels of either edge keeps the current type and only restores the
        // highlight. A press on the row already chosen, or below the last row, returns early and
        // skips `setFocus`.
        if (pos.x() > 8 && pos.x() < typeList->viewport()->width() - 8) {
            if (row == m_highlightedTypeRow || row < 0)
                return;
            m_highlightedTypeRow = row;
            const QString name = typeList->item(row, 0) ? typeList->item(row, 0)->text() : QString();
            listBills(name.isEmpty() ? -1 : m_store.typeIndexOf(name));
        } else {
            typeList->setCurrentCell(m_highlightedTypeRow, 0);
        }
        typeList->setFocus();
    });
}

void TMainForm::typeListReleased() {
    typeList->viewport()->update();
    typeList->setFocus();
}

// Row 0, the heading, is ignored. A press left of the card edge restores the remembered row.
// Filler rows past the last bill do not count: with 3 bills, a press on row 5 chooses nothing.
void TMainForm::billListPressed(const QPoint& pos) {
    const int row = billList->rowAt(pos.y());
    m_pressedOnBill = false;
    if (row >= 1) {
        if (pos.x() <= CardStyle::kCardLeft) {
            billList->setCurrentCell(m_rememberedBillRow, 0);
        } else if (row <= m_entries.size()) {
            m_pressedOnBill = true;
            m_rememberedBillRow = row;
        }
    }
    billList->setFocus();
}

// The choice takes effect on release. The current cell snaps back to the remembered row, even when
// the press missed every card.
void TMainForm::billListReleased() {
    billList->setCurrentCell(m_rememberedBillRow, 0);
    m_selectedBill = m_entries.isEmpty() ? -1 : m_rememberedBillRow - 1;
    billList->viewport()->update();
}

void TMainForm::billListDoubleClicked() {
    // m_doubleClick is set only when the double-click's own press landed on a card.
    // `billListMouseUp` clears it, so it holds for a single release.
    m_doubleClick = m_pressedOnBill;
}

void TMainForm::billListMouseUp() {
    const bool open = m_pressedOnBill && m_doubleClick;
    m_doubleClick = false;
    if (open)
        issueBill();
}

bool TMainForm::listKeyPressed(QTableWidget* list, const QKeyEvent* key) {
    // Any modifier other than keypad or Shift leaves the key unhandled. Ctrl+Enter and Ctrl+T
    // therefore reach their menu actions.
    if (key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier))
        return false;
    const bool onTypes = list == typeList;
    int types = 0;
    while (types < typeList->rowCount() && typeList->item(types, 0) &&
           !typeList->item(types, 0)->text().isEmpty())
        ++types;
    const int count = onTypes ? types : int(m_entries.size());
    const int current = onTypes ? m_highlightedTypeRow : m_selectedBill;
    // A page is the number of visible rows minus one, and at least 1. For example, a viewport of
    // 300 pixels with rows of 50 pixels gives a page of 5.
    const int page = std::max(1, list->viewport()->height() / std::max(1, list->rowHeight(0)) - 1);
    int next = current;
    switch (key->key()) {
    case Qt::Key_Up:
        next = current - 1;
        break;
    case Qt::Key_Down:
        next = current + 1;
        break;
    case Qt::Key_PageUp:
        next = current - page;
        break;
    case Qt::Key_PageDown:
        next = current + page;
        break;
    case Qt::Key_Home:
        next = 0;
        break;
    case Qt::Key_End:
        next = count - 1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // On the bill list, Right is consumed. Enter is passed on, so that it reaches the issue
        // action.
        if (!onTypes)
            return key->key() == Qt::Key_Right;
        if (m_selectedBill >= 0 && billList->isVisible())
            billList->setFocus();
        return true;
    case Qt::Key_Left:
        if (!onTypes)
            typeList->setFocus();
        return true;
    default:
        return false;
    }
    if (count == 0)
        return true;
    // The target is clamped into the list. For example, Up with no bill selected (-1) gives -2,
    // which is clamped to 0 and chooses the first bill. An empty list consumes the key without
    // moving.
    next = std::clamp(next, 0, count - 1);
    if (next != current) {
        if (onTypes)
            chooseTypeRow(next);
        else
            chooseBill(next);
    }
    return true;
}

void TMainForm::chooseTypeRow(int row) {
    guarded(this, [&] {
        m_highlightedTypeRow = row;
        typeList->setCurrentCell(row, 0);
        typeList->scrollToItem(typeList->item(row, 0));
        typeList->viewport()->update();
        const QString name = typeList->item(row, 0) ? typeList->item(row, 0)->text() : QString();
        listBills(name.isEmpty() ? -1 : m_store.typeIndexOf(name));
    });
}

// The index and the remembered row are kept in step, so a later mouse release lands on the same
// bill.
void TMainForm::chooseBill(int index) {
    m_selectedBill = index;
    m_rememberedBillRow = index + 1;
    billList->setCurrentCell(index + 1, 0);
    billList->scrollToItem(billList->item(index + 1, 0));
    billList->viewport()->update();
}
