/*
 * Shows a two-column table, labels on the left and values on the right, that is edited through one
 * shared QLineEdit and one QComboBox laid over the current value cell. openTextEditor and
 * openComboEditor record the row and its text before editing in m_row and m_before. hideEditors
 * closes whichever editor is open and emits textCommitted or entryChosen only when the result
 * differs from m_before. m_closing blocks re-entry while editors are being filled or hidden, and
 * the event filter turns Enter, Escape, arrows and focus loss into closing or stepping.
 */
#include "templates/ui/ParameterGrid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace {

// Background of an open editor.
const QColor kAqua(0, 255, 255);
// Background of the current row's value cell.
const QColor kCurrent(122, 150, 223);

// Labels on the window colour, values black on white, the current value white on blue; texts 4
// pixels from the left edge, vertically centred.
class ParameterDelegate : public QStyledItemDelegate {
public:
    ParameterDelegate(QTableWidget* grid, bool centredLabels)
        : QStyledItemDelegate(grid), m_grid(grid), m_centred(centredLabels) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect r = option.rect;
        const bool labelCell = index.column() == 0;
        // Only the value cell of the current row is highlighted; labels always keep the window
        // colour.
        const bool current = !labelCell && index.row() == m_grid->currentRow();
        p->save();
        if (labelCell)
            p->fillRect(r, m_grid->palette().color(QPalette::Window));
        else
            p->fillRect(r, current ? kCurrent : QColor(Qt::white));
        p->setPen(current ? Qt::white : Qt::black);
        const QString text = index.data().toString();
        const QRect textRect = r.adjusted(4, 0, 0, 0);
        // Centred labels use the whole cell; every other text starts 4 pixels in.
        if (labelCell && m_centred)
            p->drawText(r, Qt::AlignCenter, text);
        else
            p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
        p->restore();
    }

private:
    QTableWidget* m_grid;
    bool m_centred;
};

// Keys that move the caret of an editable drop-down's text.
bool isCaretKey(int key) {
    // An editable list uses these keys for its text, while a fixed list swallows them.
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Home || key == Qt::Key_End;
}

bool isEnter(int key) {
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

ParameterGrid::ParameterGrid(QWidget* parent, int rightGap) : QTableWidget(parent), m_rightGap(rightGap) {
    setColumnCount(2);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Every row is 22 pixels high, which fullHeight relies on.
    verticalHeader()->setDefaultSectionSize(22);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The table never edits cells itself; all editing goes through the overlay editors.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    // The arrows move between rows; Tab leaves the grid for the window's next control.
    setTabKeyNavigation(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setItemDelegate(new ParameterDelegate(this, false));

    // Both editors are children of the viewport, so visualRect's viewport coordinates place them
    // directly over a cell.
    m_edit = new QLineEdit(viewport());
    m_combo = new QComboBox(viewport());
    for (QWidget* w : {static_cast<QWidget*>(m_edit), static_cast<QWidget*>(m_combo)}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Base, kAqua);
        pal.setColor(QPalette::Button, kAqua);
        w->setPalette(pal);
        w->hide();
        // The filter lets the grid see the editors' keys and focus loss.
        w->installEventFilter(this);
    }
    m_edit->setFrame(false);
    m_edit->setContextMenuPolicy(Qt::NoContextMenu);
    m_combo->setFocusPolicy(Qt::StrongFocus);

    // Only a double click on the value column is reported.
    connect(this, &QTableWidget::cellDoubleClicked, this, [this](int row, int column) {
        if (column == 1)
            emit valueDoubleClicked(row);
    });
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int column, int, int) {
        // Labels are not values: the value of the row stays current.
        if (column == 0 && row >= 0) {
            setCurrentCell(row, 1);
            return;
        }
        // Moving to another row first closes and commits any open editor, then repositions the
        // editors over the new row.
        hideEditors();
        if (row >= 0)
            placeEditors(row);
        viewport()->update();
    });
    // Scrolling closes the editors, since they are placed once over their cell and would no longer
    // cover it.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { hideEditors(); });
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        // Ignored while m_closing is set or the list is already hidden. m_closing is held while
        // hiding, so the focus loss that hiding causes does not close the editor a second time.
        if (m_closing || !m_combo->isVisible())
            return;
        m_closing = true;
        const QString text = m_combo->itemText(index);
        m_combo->hide();
        m_closing = false;
        restoreFocus();
        if (text != m_before)
            emit entryChosen(m_row, index, text);
    });
}

void ParameterGrid::setLabels(const QStringList& labels, bool centredLabels) {
    // A new delegate is set on each call to carry the label alignment.
    setItemDelegate(new ParameterDelegate(this, centredLabels));
    setRowCount(labels.size());
    for (int r = 0; r < labels.size(); ++r) {
        auto* l = new QTableWidgetItem(labels.at(r));
        // Labels are enabled but not selectable; only values can be made current.
        l->setFlags(Qt::ItemIsEnabled);
        setItem(r, 0, l);
        auto* v = new QTableWidgetItem;
        v->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(r, 1, v);
    }
    fitColumns();
    if (!labels.isEmpty())
        setCurrentCell(0, 1);
}

int ParameterGrid::fullHeight() const {
    // For 10 rows and a 1-pixel frame, this gives 10 × 22 + 2 = 222.
    return rowCount() * verticalHeader()->defaultSectionSize() + 2 * frameWidth();
}

QString ParameterGrid::label(int row) const {
    const QTableWidgetItem* i = item(row, 0);
    return i ? i->text() : QString();
}

QString ParameterGrid::value(int row) const {
    const QTableWidgetItem* i = item(row, 1);
    return i ? i->text() : QString();
}

void ParameterGrid::setValue(int row, const QString& text) {
    if (QTableWidgetItem* i = item(row, 1))
        i->setText(text);
}

void ParameterGrid::clearValues() {
    for (int r = 0; r < rowCount(); ++r)
        setValue(r, QString());
}

void ParameterGrid::fitColumns() {
    const QFontMetrics fm(font());
    int widest = 0;
    for (int r = 0; r < rowCount(); ++r)
        widest = std::max(widest, fm.horizontalAdvance(label(r)));
    // The label column is as wide as the widest label plus two widths of the character 中.
    const int labelWidth = widest + 2 * fm.horizontalAdvance(QStringLiteral("中"));
    setColumnWidth(0, labelWidth);
    // The value column takes the rest of the viewport, minus m_rightGap, but never less than 20
    // pixels.
    setColumnWidth(1, std::max(20, viewport()->width() - labelWidth - m_rightGap));
}

void ParameterGrid::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    fitColumns();
}

void ParameterGrid::placeEditors(int row) {
    const QRect cell = visualRect(model()->index(row, 1));
    m_edit->setGeometry(cell);
    // The list is at least as tall as its size hint, even over a shorter cell.
    m_combo->setGeometry(cell.left(), cell.top(), cell.width(),
                         std::max(cell.height(), m_combo->sizeHint().height()));
}

void ParameterGrid::openTextEditor(int row, Keys keys) {
    // An open editor is closed and reported before m_row and m_before are overwritten.
    hideEditors();
    setCurrentCell(row, 1);
    m_row = row;
    m_keys = keys;
    m_before = value(row);
    // The editor is read out as the parameter it changes.
    m_edit->setAccessibleName(label(row).trimmed());
    switch (keys) {
    case Keys::Any:
        m_edit->setValidator(nullptr);
        break;
    case Keys::Digits:
        // Each validator is owned by m_edit. Digits allows any number of digits, Digits4 up to
        // four, and SignedDigits an optional leading minus sign.
        m_edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), m_edit));
        break;
    case Keys::Digits4:
        m_edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}")), m_edit));
        break;
    case Keys::SignedDigits:
        m_edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d*")), m_edit));
        break;
    }
    placeEditors(row);
    m_edit->setText(m_before);
    m_edit->show();
    m_edit->raise();
    m_edit->setFocus();
    m_edit->deselect();
    // The caret is placed after the old text, with nothing selected.
    m_edit->setCursorPosition(m_before.size());
}

void ParameterGrid::openComboEditor(int row, const QStringList& entries, int current, bool editable) {
    hideEditors();
    setCurrentCell(row, 1);
    m_row = row;
    m_before = value(row);
    m_combo->setAccessibleName(label(row).trimmed());
    // m_closing is held while the list is refilled, so nothing closes or reports the list
    // meanwhile.
    m_closing = true;
    m_comboStepped = false;
    m_combo->clear();
    m_combo->setEditable(editable);
    m_combo->addItems(entries);
    m_combo->setCurrentIndex(current);
    if (editable) {
        // An editable list's keys arrive at its line edit, so that edit is filtered too.
        m_combo->lineEdit()->installEventFilter(this);
        m_combo->setInsertPolicy(QComboBox::NoInsert);
        // When the value is not among the entries, the editable text keeps the old value.
        if (current < 0)
            m_combo->setEditText(m_before);
    }
    m_closing = false;
    placeEditors(row);
    m_combo->show();
    m_combo->raise();
    m_combo->setFocus();
}

bool ParameterGrid::editorOpen() const {
    return m_edit->isVisible() || m_combo->isVisible();
}

void ParameterGrid::commitText(const QString& text) {
    restoreFocus();
    // Returning an unchanged text emits nothing.
    if (text != m_before)
        emit textCommitted(m_row, m_before, text);
}

void ParameterGrid::keyPressEvent(QKeyEvent* event) {
    const int row = currentRow();
    // While an editor is open or no row is current, the table handles keys itself.
    if (row < 0 || editorOpen()) {
        QTableWidget::keyPressEvent(event);
        return;
    }
    // A plain F2 behaves like a double click on the value.
    if (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) {
        emit valueDoubleClicked(row);
        return;
    }
    const QString text = event->text();
    // A key counts as typing if it produces a printable character other than DEL and has no Ctrl,
    // Alt or Meta.
    const bool typing = !text.isEmpty() && text.at(0).unicode() >= 0x20 && text.at(0) != QChar(0x7f) &&
                        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (!typing || !m_typingRows.contains(row)) {
        QTableWidget::keyPressEvent(event);
        return;
    }
    emit valueDoubleClicked(row);
    // The signal's handler may open an editor before returning. If it opened none that takes text,
    // such as a toggle or a fixed list, the key is dropped.
    QLineEdit* target = m_edit->isVisible() ? m_edit : m_combo->isVisible() ? m_combo->lineEdit() : nullptr;
    if (!target)
        return;
    // The typed character replaces the value; the editor's own rules take or refuse it.
    target->selectAll();
    QKeyEvent typed(QEvent::KeyPress, event->key(), event->modifiers(), text);
    // The copy passes through the event filter, so acceptsKey and the validator judge it like a
    // key typed directly.
    QApplication::sendEvent(target, &typed);
}

void ParameterGrid::hideEditors() {
    // Re-entry from focus loss or from a handler during the close is ignored.
    if (m_closing)
        return;
    m_closing = true;
    QString typed;
    bool commit = false;
    // An open text editor always hands its text on.
    if (m_edit->isVisible()) {
        typed = m_edit->text();
        commit = true;
        m_edit->hide();
    }
    int stepped = -1;
    if (m_combo->isVisible()) {
        // An editable list hands on its text. A fixed list reports only an entry reached with the
        // arrow keys, since a click reports itself through activated.
        if (m_combo->isEditable()) {
            typed = m_combo->currentText();
            commit = true;
        } else if (m_comboStepped) {
            stepped = m_combo->currentIndex();
        }
        m_combo->hide();
    }
    m_comboStepped = false;
    m_closing = false;
    // Signals are emitted only after both editors are hidden and m_closing is cleared, so a slot
    // may open an editor again.
    if (commit) {
        commitText(typed);
    } else if (stepped >= 0) {
        restoreFocus();
        const QString text = m_combo->itemText(stepped);
        if (text != m_before)
            emit entryChosen(m_row, stepped, text);
    }
}

void ParameterGrid::restoreFocus() {
    // Focus returns to the grid only while its window is active, so closing because the window
    // lost focus does not pull the focus back.
    if (window()->isActiveWindow())
        setFocus();
}

bool ParameterGrid::acceptsKey(const QString& key) const {
    if (key.isEmpty() || key.at(0).unicode() < 0x20 || m_keys == Keys::Any)
        return true; // Backspace and keys that type nothing
    const QChar c = key.at(0);
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    switch (m_keys) {
    case Keys::Any:
        return true;
    case Keys::Digits:
        return digit;
    case Keys::Digits4:
        // A fifth digit is refused.
        return digit && m_edit->text().size() < 4;
    case Keys::SignedDigits:
        if (c == QLatin1Char('-')) {
            // A minus sign is accepted only at the start of the text, measured from the
            // selection's start or the caret, and only when there is none yet.
            const int at = m_edit->hasSelectedText() ? m_edit->selectionStart() : m_edit->cursorPosition();
            return at == 0 && !m_edit->text().contains(QLatin1Char('-'));
        }
        return digit;
    }
    return false;
}

bool ParameterGrid::eventFilter(QObject* watched, QEvent* event) {
    const bool onEdit = watched == m_edit;
    // With an editable list, its line edit counts as the list.
    const bool onCombo = watched == m_combo || (m_combo->isEditable() && watched == m_combo->lineEdit());
    if (!onEdit && !onCombo)
        return QTableWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter closes the editor and hands the result on.
        if (isEnter(key->key())) {
            hideEditors();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            // The cell keeps the text it had when the editor opened.
            if (onEdit)
                m_edit->setText(m_before);
            else if (m_combo->isEditable())
                m_combo->setEditText(m_before);
            // A fixed list's stepped entry is dropped as well.
            m_comboStepped = false;
            hideEditors();
            return true;
        }
        if (onCombo && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
            key->modifiers() == Qt::NoModifier) {
            // The arrows step through the entries; Enter or leaving the editor takes the choice.
            const int next = m_combo->currentIndex() + (key->key() == Qt::Key_Up ? -1 : 1);
            // Stepping stops at the first and last entries instead of wrapping around.
            if (next >= 0 && next < m_combo->count()) {
                // m_closing keeps the index change from being reported at once; the step is only
                // marked for hideEditors.
                m_closing = true;
                m_combo->setCurrentIndex(next);
                m_closing = false;
                m_comboStepped = true;
            }
            return true;
        }
        // Page keys are swallowed so they cannot jump through the list.
        if (onCombo && (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown))
            return true;
        if (onCombo && isCaretKey(key->key()))
            return !m_combo->isEditable();
        // Keys refused by acceptsKey never reach the line edit.
        if (onEdit && !acceptsKey(key->text()))
            return true;
    } else if (event->type() == QEvent::FocusOut) {
        auto* focus = static_cast<QFocusEvent*>(event);
        // Opening the drop-down's list takes the focus for a moment.
        if (focus->reason() != Qt::PopupFocusReason && !(onCombo && m_combo->view()->isVisible()) &&
            (m_edit->isVisible() || m_combo->isVisible()) && !m_closing) {
            if (onEdit || m_combo->isEditable() || watched == m_combo)
                hideEditors();
        }
    }
    return QTableWidget::eventFilter(watched, event);
}

void ParameterGrid::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->pos());
    // A click on a label or below the last row only closes the editors and does not change the
    // current row.
    if (!index.isValid() || index.column() == 0) {
        // Labels and the empty area below the rows only close the editors.
        hideEditors();
        return;
    }
    QTableWidget::mousePressEvent(event);
}
