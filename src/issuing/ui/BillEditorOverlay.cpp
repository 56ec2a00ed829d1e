/*
 * Lays one set of editor widgets over the bill picture and moves them onto whichever input item is
 * being filled. A left click opens the editor of the item under the pointer, and a dotted item
 * cursor lets the keyboard walk the items in m_order. openEditor chooses the widget by the item's
 * editor kind and remembers the item in m_edited and its starting text in m_openValue. hideEditors
 * reads the widget back, hides every editor and stores the value through storeValue unless
 * m_noStore was set, recording a refusal in m_refused. moveBy closes the open editor and reopens
 * it with the typed text after a refusal, otherwise enters the next input item. Focus moving
 * elsewhere in the same window also closes the editor.
 */
#include "issuing/ui/BillEditorOverlay.h"

#include "issuing/BillInFilling.h"
#include "issuing/CalcMethod.h"
#include "issuing/ItemFit.h"
#include "issuing/ItemValueRules.h"
#include "issuing/OtherContent.h"
#include "issuing/TypedValue.h"
#include "issuing/ui/ReferenceLookups.h"
#include "issuing/ui/TMonthDayTimeForm.h"
#include "issuing/ui/TypingGuard.h"
#include "issuing/ui/UpDown.h"
#include "platform/Clock.h"
#include "platform/ui/Prompter.h"
#include "store/StoreError.h"
#include "templates/InputOrder.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QToolButton>

#include <algorithm>

namespace {
// Both the main Return key and the keypad's Enter count.
bool isEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

// Memos keep CR LF line breaks in stored values, as every multi-line value of a bill does.
QString toMemo(const QString& value) {
    QString s = value;
    return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}
// Each line break typed in the editor is stored as CR LF: "a\nb" becomes "a\r\nb".
QString fromMemo(const QString& text) {
    QString s = text;
    return s.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

// Ctrl+Tab and Alt+Tab are left to other handlers; Backtab counts whatever its modifiers.
bool isTab(const QKeyEvent* key) {
    return (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) ||
           key->key() == Qt::Key_Backtab;
}

// Backtab or Tab with Shift walks backwards (-1); any other Tab walks forwards.
int tabStep(const QKeyEvent* key) {
    return key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier) ? -1 : 1;
}

// Parents are walked, so a child of the open editor, such as the combo box's line edit or the date
// picker's inner field, counts as inside it.
bool inside(const QWidget* w, const QWidget* ancestor) {
    for (; w; w = w->parentWidget())
        if (w == ancestor)
            return true;
    return false;
}
} // namespace

// The picture's event filter catches clicks. The application-wide focusChanged connection lets the
// overlay close its editor when focus leaves it, and setLookups can later replace the window-based
// lookups.
BillEditorOverlay::BillEditorOverlay(QWidget* picture, QWidget* window, BillInFilling& filling,
                                     std::function<void()> redraw)
    : QObject(window), m_picture(picture), m_window(window), m_filling(filling), m_redraw(std::move(redraw)),
      m_lookups(ReferenceLookups::windows()) {
    picture->installEventFilter(this);
    createEditors(picture);
    m_focusConnection = connect(qApp, &QApplication::focusChanged, this,
                                [this](QWidget*, QWidget* now) { focusChanged(now); });
}

BillEditorOverlay::~BillEditorOverlay() {
    // Destroying the widgets moves the focus; the overlay is no longer there to hear of it.
    disconnect(m_focusConnection);
}

void BillEditorOverlay::setLookups(std::unique_ptr<ReferenceLookups> lookups) {
    m_lookups = std::move(lookups);
}

// Every editor is created once as a child of the picture, hidden, and reused for each item, placed
// in picture coordinates on the item's box.
void BillEditorOverlay::createEditors(QWidget* picture) {
    const QString aqua = QStringLiteral("background: rgb(0, 255, 255); border: none;");
    amountEditor = new QLineEdit(picture);
    amountEditor->setObjectName(QStringLiteral("amountEditor"));
    amountEditor->setFrame(false);
    amountEditor->setStyleSheet(aqua);
    m_amountGuard = new TypingGuard(amountEditor, this);
    // Only digits, a single point and Backspace are accepted, and the result must still be an
    // amount text: typing "." into "12.5" is refused before TypedValue is asked.
    m_amountGuard->setRule([](const TypingGuard::Key& key, const QString& before, const QString& after) {
        if (!key.isDigit() && !key.is('.') && !key.isBackspace())
            return false;
        if (key.is('.') && before.contains(QLatin1Char('.')))
            return false;
        return TypedValue::isAmountText(after);
    });

    memoEditor = new QPlainTextEdit(picture);
    memoEditor->setObjectName(QStringLiteral("memoEditor"));
    memoEditor->setFrameShape(QFrame::NoFrame);
    memoEditor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memoEditor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memoEditor->setStyleSheet(aqua);
    memoEditor->document()->setDocumentMargin(1);
    m_memoGuard = new TypingGuard(memoEditor, this);
    // With no edited item any key passes. Digit grids take only digits and Backspace, quantities
    // also one point, and every other type takes any key.
    m_memoGuard->setRule([this](const TypingGuard::Key& key, const QString& before, const QString&) {
        if (m_edited < 0)
            return true;
        switch (m_filling.bill.items.at(m_edited).type) {
        case ItemType::DigitGrid:
            return key.isDigit() || key.isBackspace();
        case ItemType::Quantity:
            return key.isDigit() || key.isBackspace() || (key.is('.') && !before.contains(QLatin1Char('.')));
        default:
            return true;
        }
    });

    datePartEditor = new QLineEdit(picture);
    datePartEditor->setObjectName(QStringLiteral("datePartEditor"));
    datePartEditor->setFrame(false);
    datePartEditor->setStyleSheet(aqua);
    // Four characters hold a year, the longest date part.
    datePartEditor->setMaxLength(4);
    datePartArrows = new UpDown(picture);
    datePartArrows->setObjectName(QStringLiteral("datePartArrows"));
    datePartArrows->setAssociate(datePartEditor);
    // The arrows wrap round, so a month steps from 12 to 1 and back.
    datePartArrows->setWrap(true);
    m_datePartGuard = new TypingGuard(datePartEditor, this);
    // Years accept up to four digits of any value, so a partial year such as "20" can be typed.
    // Months and days must stay empty or lie within 1 and the arrows' maximum, which openEditor
    // sets per item.
    m_datePartGuard->setRule([this](const TypingGuard::Key& key, const QString&, const QString& after) {
        if (!key.isDigit() && !key.isBackspace())
            return false;
        if (m_edited < 0)
            return true;
        const ItemType type = m_filling.bill.items.at(m_edited).type;
        if (type == ItemType::Year || type == ItemType::YearCapital)
            return after.size() <= 4;
        const QString t = after.trimmed();
        return t.isEmpty() || TypedValue::isNumberWithin(t, 1, datePartArrows->maximum());
    });

    choiceEditor = new QComboBox(picture);
    choiceEditor->setObjectName(QStringLiteral("choiceEditor"));
    choiceEditor->setEditable(true);
    // NoInsert keeps typed text out of the entry list.
    choiceEditor->setInsertPolicy(QComboBox::NoInsert);
    choiceEditor->setStyleSheet(QStringLiteral("QComboBox { background: rgb(0, 255, 255); }"));
    // The line edit receives the keys of an editable combo box, so it needs its own filter.
    choiceEditor->lineEdit()->installEventFilter(this);
    // Choosing an entry without typing ends the editing at once.
    connect(choiceEditor, &QComboBox::activated, this, [this] {
        // The queued call lets the combo box finish handling the activation before its editor is
        // hidden.
        if (m_open == Open::Choice && !m_choiceTyped)
            QMetaObject::invokeMethod(this, &BillEditorOverlay::hideEditors, Qt::QueuedConnection);
    });

    lookupButton = new QToolButton(picture);
    lookupButton->setObjectName(QStringLiteral("lookupButton"));
    lookupButton->setText(QStringLiteral("…"));
    // Without focus the button leaves focus in the memo editor on a click; otherwise focusChanged
    // would see focus leave and close the editor before the pick.
    lookupButton->setFocusPolicy(Qt::NoFocus);
    connect(lookupButton, &QToolButton::clicked, this, &BillEditorOverlay::pickLookup);

    datePicker = new QDateEdit(picture);
    datePicker->setObjectName(QStringLiteral("datePicker"));
    datePicker->setCalendarPopup(true);
    datePicker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    datePicker->setStyleSheet(QStringLiteral("QDateEdit { background: rgb(0, 255, 255); }"));
    datePicker->installEventFilter(this);
    // Closing the calendar with a pick, by a click or by Enter, ends the editing.
    const auto pickEnds = [this] {
        // Queued so the calendar's click or activation finishes before the picker is hidden.
        if (m_open == Open::Date)
            QMetaObject::invokeMethod(this, &BillEditorOverlay::hideEditors, Qt::QueuedConnection);
    };
    connect(datePicker->calendarWidget(), &QCalendarWidget::clicked, this, pickEnds);
    connect(datePicker->calendarWidget(), &QCalendarWidget::activated, this, pickEnds);

    itemCursor = new QFrame(picture);
    itemCursor->setObjectName(QStringLiteral("itemCursor"));
    // The item cursor takes keyboard focus but lets mouse clicks through, so a click on its item
    // still reaches the picture and opens the editor.
    itemCursor->setFocusPolicy(Qt::StrongFocus);
    itemCursor->setAttribute(Qt::WA_TransparentForMouseEvents);
    itemCursor->setStyleSheet(QStringLiteral("QFrame { border: 2px dotted blue; background: transparent; }"));
    itemCursor->installEventFilter(this);
    itemCursor->hide();

    // These editors send their keys through eventFilter to editorKey; the date picker was given
    // the filter above.
    for (QWidget* w : {static_cast<QWidget*>(amountEditor), static_cast<QWidget*>(memoEditor),
                       static_cast<QWidget*>(datePartEditor), static_cast<QWidget*>(choiceEditor)}) {
        w->installEventFilter(this);
    }
    for (QWidget* w : {static_cast<QWidget*>(amountEditor), static_cast<QWidget*>(memoEditor),
                       static_cast<QWidget*>(datePartEditor), static_cast<QWidget*>(datePartArrows),
                       static_cast<QWidget*>(choiceEditor), static_cast<QWidget*>(lookupButton),
                       static_cast<QWidget*>(datePicker)})
        w->hide();
}

bool BillEditorOverlay::eventFilter(QObject* watched, QEvent* event) {
    // A left-button release on the picture opens the item there, yet false is returned so the
    // picture still handles the release.
    if (watched == m_picture && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            openEditorAt(mouse->position().toPoint());
        return false;
    }
    if (watched == itemCursor) {
        // The cursor hides once focus leaves it; focusItemCursor shows it again.
        if (event->type() == QEvent::FocusOut)
            itemCursor->hide();
        if (event->type() == QEvent::KeyPress)
            return cursorKey(static_cast<QKeyEvent*>(event));
        return false;
    }
    if (event->type() == QEvent::KeyPress)
        return editorKey(watched, static_cast<QKeyEvent*>(event));
    return false;
}

// On the item cursor: Space ticks a check box, Enter and Tab go on (Enter opens the editor of an
// item that has one), Shift+Tab goes back.
bool BillEditorOverlay::cursorKey(const QKeyEvent* key) {
    // With no item under the cursor every key passes on.
    if (m_cursor < 0)
        return false;
    const bool toggle = EditorFor(m_filling.bill.items.at(m_cursor).type) == ItemEditor::Toggle;
    if (key->key() == Qt::Key_Space && toggle) {
        ToggleCheckBox(m_filling.bill, m_cursor);
        m_redraw();
        describe(itemCursor, m_cursor);
        return true;
    }
    if (isTab(key)) {
        moveBy(tabStep(key));
        return true;
    }
    // F2 acts like Enter. On a check box Enter goes on without ticking, and only Space toggles.
    if (isEnter(key) || key->key() == Qt::Key_F2) {
        if (toggle)
            moveBy(1);
        else
            enterItem(m_cursor);
        return true;
    }
    return false;
}

// Gives assistive tools the item's name and current stored value; cursorKey calls it again after a
// toggle so the new value is read.
void BillEditorOverlay::describe(QWidget* editor, int item) {
    const TemplateItem& it = m_filling.bill.items.at(item);
    editor->setAccessibleName(it.name);
    editor->setAccessibleDescription(m_filling.bill.values.at(item));
}

void BillEditorOverlay::focusItemCursor() {
    // A cursor on no item of m_order moves to the first input item, found by stepping forward from
    // -1; -1 comes back when the bill has none.
    if (m_cursor < 0 || !m_order.contains(m_cursor))
        m_cursor = NextInputItem(m_order, -1, 1);
    if (m_cursor < 0)
        return;
    const PixelRect& b = m_filling.bill.items.at(m_cursor).box;
    // The dotted frame lies 2 px outside the item box on every side.
    itemCursor->setGeometry(b.left - 2, b.top - 2, b.width() + 4, b.height() + 4);
    describe(itemCursor, m_cursor);
    itemCursor->show();
    itemCursor->raise();
    // The scroll area, if any, is looked for two parents up, since a scroll area's viewport lies
    // between it and its widget; with none, nothing scrolls.
    if (auto* area = qobject_cast<QScrollArea*>(
            m_picture->parentWidget() ? m_picture->parentWidget()->parentWidget() : nullptr))
        area->ensureWidgetVisible(itemCursor);
    itemCursor->setFocus(Qt::TabFocusReason);
}

// Entering sets both the cursor and the clicked item. A check box only gets the cursor and is not
// toggled. The month-day-time dialog is modal: when it was accepted and stored, the walk goes on
// to the next item; when cancelled or refused, the cursor stays on this item.
void BillEditorOverlay::enterItem(int item) {
    m_cursor = item;
    m_clicked = item;
    const ItemEditor kind = EditorFor(m_filling.bill.items.at(item).type);
    if (kind == ItemEditor::Toggle) {
        focusItemCursor();
        return;
    }
    if (kind == ItemEditor::MonthDayTime) {
        m_dialogTaken = false;
        openEditor(item);
        if (m_dialogTaken && !m_refused)
            moveBy(1);
        else
            focusItemCursor();
        return;
    }
    openEditor(item);
}

void BillEditorOverlay::moveBy(int step) {
    // An open editor's item is the starting point; otherwise the cursor's.
    const int from = m_edited >= 0 ? m_edited : m_cursor;
    if (m_open != Open::None) {
        const Open open = m_open;
        // The typed text is saved first, because the reopened editor starts from the stored value,
        // which a refusal left unchanged. Only amounts and memos get their text back; other
        // editors reopen on the stored value.
        const QString typed = open == Open::Amount ? amountEditor->text()
                              : open == Open::Memo ? memoEditor->toPlainText()
                                                   : QString();
        m_refused = false;
        hideEditors();
        if (m_refused) {
            // The operator corrects the value where it was typed.
            openEditor(from);
            if (open == Open::Amount && m_open == Open::Amount)
                m_amountGuard->setText(typed);
            else if (open == Open::Memo && m_open == Open::Memo)
                m_memoGuard->setText(typed);
            return;
        }
    }
    const int next = NextInputItem(m_order, from, step);
    // Going forwards past the last item emits passedLastItem for the window to act on. Going
    // backwards before the first item leaves the cursor on it.
    if (next < 0) {
        m_cursor = from;
        if (step > 0)
            emit passedLastItem();
        else
            focusItemCursor();
        return;
    }
    enterItem(next);
}

void BillEditorOverlay::openItemList() {
    // A memo's list is the lookup picker, offered only while the lookup button shows; amount and
    // date-part editors have no list.
    switch (m_open) {
    case Open::Memo:
        if (lookupButton->isVisible())
            pickLookup();
        return;
    case Open::Choice:
        choiceEditor->showPopup();
        return;
    case Open::Date:
        // The picker's own key for its calendar.
        {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Down, Qt::AltModifier);
            QApplication::sendEvent(datePicker, &press);
        }
        return;
    default:
        return;
    }
}

// Enter ends an editor, or looks the typed text up in a lookup item; Esc leaves without storing.
// Tab and Shift+Tab do what Enter does and go on; in free text Ctrl+Enter or Shift+Enter starts a
// new line. The numeric keypad's decimal key gives a point in amounts, whatever the layout puts on it.
bool BillEditorOverlay::editorKey(QObject* watched, const QKeyEvent* key) {
    // Tab and Shift+Tab give a step of +1 or -1; Enter always steps forwards.
    const bool escape = key->key() == Qt::Key_Escape;
    const bool tab = isTab(key);
    const int step = tab ? tabStep(key) : 1;
    // When the keypad's decimal key gives a comma, or arrives as Delete, an amount editor receives
    // a keypad period instead, which its guard then judges. A Delete that carries text is passed
    // on unchanged.
    if (watched == amountEditor && (key->modifiers() & Qt::KeypadModifier) &&
        (key->key() == Qt::Key_Comma || key->key() == Qt::Key_Period || key->key() == Qt::Key_Delete) &&
        key->text() != QStringLiteral(".")) {
        if (key->key() == Qt::Key_Delete && !key->text().isEmpty())
            return false;
        QKeyEvent point(QEvent::KeyPress, Qt::Key_Period, Qt::KeypadModifier, QStringLiteral("."));
        QApplication::sendEvent(amountEditor, &point);
        return true;
    }
    if (watched == amountEditor || watched == memoEditor || watched == datePartEditor) {
        // m_noStore makes hideEditors drop the typed text, and the cursor returns to the item so
        // the walk can go on.
        if (escape) {
            const int item = m_edited;
            m_noStore = true;
            hideEditors();
            m_cursor = item;
            focusItemCursor();
            return true;
        }
        if (!isEnter(key) && !tab)
            return false;
        if (watched == amountEditor) {
            // An unchanged amount is not stored again, so just passing through never triggers
            // storing or a refusal.
            if (amountEditor->text() == m_openValue)
                m_noStore = true;
            moveBy(step);
            return true;
        }
        if (watched == datePartEditor) {
            endWithEnter(step);
            return true;
        }
        // With no edited item the memo is treated as plain text.
        const ItemType type = m_edited >= 0 ? m_filling.bill.items.at(m_edited).type : ItemType::Text;
        if (type == ItemType::DigitGrid || type == ItemType::Quantity) {
            endWithEnter(step);
            return true;
        }
        if (EditorFor(type) == ItemEditor::Lookup) {
            const QString text = memoEditor->toPlainText().trimmed();
            // An unchanged text is not looked up again; an own unit is always chosen by Enter.
            if (text == m_openValue.trimmed() && (tab || type != ItemType::OwnUnit)) {
                m_noStore = true;
                moveBy(step);
                return true;
            }
            const int item = m_edited;
            // A found, added or kept value closes the editor through applyLookup or keepTypedText.
            // A purpose with nothing found, or empty business-unit or contact text, leaves it
            // open.
            lookupWithEnter(text);
            // A record found, added or the text kept closes the editor: the walk goes on.
            if (m_open == Open::None) {
                // hideEditors cleared m_edited, so the remembered item becomes the point moveBy
                // steps from.
                m_cursor = item;
                moveBy(step);
            }
            return true;
        }
        // In free text plain Enter ends the editing, while Ctrl+Enter or Shift+Enter starts a new
        // line.
        if (isEnter(key) && (key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
            memoEditor->insertPlainText(QStringLiteral("\n"));
            return true;
        }
        moveBy(step);
        return true;
    }
    if (watched == choiceEditor->lineEdit() || watched == choiceEditor) {
        if (escape) {
            const int item = m_edited;
            m_noStore = true;
            // Putting back the opening text makes hideEditors see no change. This matters because
            // a choice's storing depends on that change and ignores m_noStore.
            choiceEditor->setEditText(m_openValue);
            hideEditors();
            m_cursor = item;
            focusItemCursor();
            return true;
        }
        if (isEnter(key) || tab) {
            // The trimmed text is what hideEditors compares with the opening value and stores.
            choiceEditor->setEditText(choiceEditor->currentText().trimmed());
            moveBy(step);
            return true;
        }
        // Any other key counts as typing, so a later pick from the list no longer closes the
        // editor at once.
        m_choiceTyped = true;
        return false;
    }
    if (watched == datePicker && (isEnter(key) || tab)) {
        // moveBy closes the picker, and hideEditors stores its date.
        moveBy(step);
        return true;
    }
    return false;
}

QWidget* BillEditorOverlay::openWidget() const {
    switch (m_open) {
    case Open::Amount:
        return amountEditor;
    case Open::Memo:
        return memoEditor;
    case Open::DatePart:
        return datePartEditor;
    case Open::Choice:
        return choiceEditor;
    case Open::Date:
        return datePicker;
    case Open::None:
        break;
    }
    return nullptr;
}

void BillEditorOverlay::focusChanged(QWidget* now) {
    // Focus changes are ignored while hiding (hiding moves focus itself), while nothing is open,
    // and when focus moves to another window such as a lookup dialog or message box. The editor
    // stays open across those.
    if (m_open == Open::None || m_hiding || !now || now->window() != m_window)
        return;
    if (!inside(now, openWidget()))
        hideEditors();
}

void BillEditorOverlay::openEditorAt(const QPoint& pos) {
    // Any open editor is closed, and its value stored, before the click is judged. A click on no
    // input item leaves nothing open.
    hideEditors();
    m_clicked = InputItemAt(m_filling.bill, pos.x(), pos.y());
    if (m_clicked >= 0)
        openEditor(m_clicked);
}

void BillEditorOverlay::placeEditor(QWidget* editor, int width, int height) {
    // m_edited must already name the item, since its box gives the position.
    const PixelRect& b = m_filling.bill.items.at(m_edited).box;
    editor->setGeometry(b.left, b.top, width, height);
    editor->show();
    editor->raise();
}

void BillEditorOverlay::openEditor(int item) {
    FilledBill& bill = m_filling.bill;
    const TemplateItem& it = bill.items.at(item);
    const int w = it.box.width();
    const int h = it.box.height();
    // Editors are at least 20 px high and 42 px wide: a 30×12 box gets a 42×20 editor.
    const int height = h >= 20 ? h : 20;
    const int width = w > 41 ? w : 42;
    m_choiceTyped = false;
    m_noStore = false;

    const ItemEditor kind = EditorFor(it.type);
    // Check boxes toggle at once without an editor, and m_edited stays as it was.
    if (kind == ItemEditor::Toggle) {
        ToggleCheckBox(bill, item);
        m_redraw();
        return;
    }
    if (kind == ItemEditor::MonthDayTime) {
        TMonthDayTimeForm dialog(m_window);
        // The dialog returns no value when cancelled. m_dialogTaken and m_refused tell enterItem
        // whether to move on.
        const std::optional<QString> value = dialog.edit(bill.values.at(item));
        m_dialogTaken = value.has_value();
        m_refused = false;
        if (value)
            m_refused = !storeValue(item, *value);
        m_redraw();
        return;
    }

    m_edited = item;
    m_cursor = item;
    const QString value = bill.values.at(item);
    QWidget* focus = nullptr;
    switch (kind) {
    case ItemEditor::DatePart: {
        const bool year = ItemTypes::isYear(it.type);
        const bool month = ItemTypes::isMonth(it.type);
        if (year) {
            datePartArrows->setRange(1990, 9999);
        } else if (month) {
            datePartArrows->setRange(1, 12);
        } else {
            // A stored day past the related month's length, such as 31 in a 30-day month, is reset
            // to 01 before the arrows get their range.
            const int days = DaysInRelatedMonth(bill, item);
            if (value.toInt() > days)
                bill.values[item] = QStringLiteral("01");
            datePartArrows->setRange(1, days);
        }
        datePartArrows->setPosition(bill.values.at(item).toInt());
        m_datePartGuard->setText(datePartEditor->text());
        // A year editor is at least 42 px wide, a month or day editor 32 px, and the arrows sit
        // just right of it.
        const int editorWidth = std::max(w, year ? 42 : 32);
        placeEditor(datePartEditor, editorWidth, height);
        datePartArrows->setGeometry(it.box.left + editorWidth, it.box.top, datePartArrows->width(), height);
        datePartArrows->show();
        datePartArrows->raise();
        m_open = Open::DatePart;
        // The opening text is the editor's text as shown, which endWithEnter compares with the
        // trimmed text.
        m_openValue = datePartEditor->text();
        focus = datePartEditor;
        break;
    }
    case ItemEditor::Amount:
        m_amountGuard->setText(value);
        placeEditor(amountEditor, width, height);
        m_open = Open::Amount;
        m_openValue = value;
        focus = amountEditor;
        break;
    case ItemEditor::Lookup: {
        m_memoGuard->setText(toMemo(value));
        // Lookup editors are at least 64 px wide, with a 20 px lookup button to their right.
        const int memoWidth = w >= 64 ? w : 64;
        placeEditor(memoEditor, memoWidth, height);
        lookupButton->setGeometry(it.box.left + memoWidth, it.box.top, 20, height);
        lookupButton->show();
        lookupButton->raise();
        m_open = Open::Memo;
        m_openValue = memoEditor->toPlainText();
        focus = memoEditor;
        break;
    }
    case ItemEditor::Choice: {
        const QStringList entries = OtherContent::entries(GetOtherContentList(it.type));
        choiceEditor->clear();
        choiceEditor->addItems(entries);
        // The stored value is matched with OtherContent::sameEntry; with no match the first entry
        // is selected.
        int chosen = 0;
        for (int e = 0; e < entries.size(); ++e)
            if (OtherContent::sameEntry(entries.at(e), value)) {
                chosen = int(e);
                break;
            }
        if (entries.isEmpty())
            choiceEditor->setEditText(QString());
        else
            choiceEditor->setCurrentIndex(chosen);
        placeEditor(choiceEditor, width, std::max(height, choiceEditor->sizeHint().height()));
        m_open = Open::Choice;
        m_openValue = value;
        m_choiceTyped = false;
        focus = choiceEditor;
        break;
    }
    case ItemEditor::Date: {
        // Opens on the stored date, so that leaving without a pick keeps it.
        QDate date = QDate::fromString(QStringLiteral("20") + value, QStringLiteral("yyyyMMdd"));
        if (!date.isValid())
            date = Clock::today();
        datePicker->setDate(date);
        placeEditor(datePicker, std::max(w, 90), std::max(height, datePicker->sizeHint().height()));
        m_open = Open::Date;
        m_openValue = value;
        focus = datePicker;
        break;
    }
    // Every other item kind uses the plain memo editor without a lookup button.
    default:
        m_memoGuard->setText(toMemo(value));
        placeEditor(memoEditor, width, height);
        m_open = Open::Memo;
        m_openValue = memoEditor->toPlainText();
        focus = memoEditor;
        break;
    }
    if (focus) {
        describe(focus, item);
        if (auto* area = qobject_cast<QScrollArea*>(
                m_picture->parentWidget() ? m_picture->parentWidget()->parentWidget() : nullptr))
            area->ensureWidgetVisible(focus);
        focus->setFocus(Qt::MouseFocusReason);
    }
}

void BillEditorOverlay::endWithEnter(int step) {
    // The memo text is trimmed in the editor itself, so the trimmed text is what hideEditors
    // stores; an unchanged text is not stored.
    if (m_open == Open::Memo) {
        const QString trimmed = memoEditor->toPlainText().trimmed();
        m_memoGuard->setText(trimmed);
        if (trimmed == m_openValue)
            m_noStore = true;
    } else if (m_open == Open::DatePart) {
        // A date part's stored value comes from the arrows' position, so only the unchanged check
        // uses the text.
        const QString trimmed = datePartEditor->text().trimmed();
        if (trimmed == m_openValue)
            m_noStore = true;
    }
    moveBy(step);
}

void BillEditorOverlay::hideEditors() {
    // Hiding widgets moves focus, and storing can show a message box. Both would otherwise reach
    // focusChanged and call hideEditors again while it runs.
    if (m_hiding)
        return;
    m_hiding = true;
    const int item = m_edited;
    bool store = !m_noStore;
    QString value;
    switch (m_open) {
    case Open::Amount:
        value = amountEditor->text();
        break;
    case Open::Memo:
        value = fromMemo(memoEditor->toPlainText());
        break;
    case Open::DatePart:
        // The arrows' position is stored as a plain number, "3" rather than "03".
        value = QString::number(datePartArrows->position());
        break;
    case Open::Choice:
        value = choiceEditor->currentText();
        // A choice is stored only when its text differs from the opening one, whatever m_noStore
        // says.
        store = value != m_openValue;
        break;
    case Open::Date:
        value = datePicker->date().toString(QStringLiteral("yyMMdd"));
        // A date is stored every time the picker closes, even when it is unchanged.
        store = true;
        break;
    case Open::None:
        store = false;
        break;
    }
    // The editor counts as closed before widgets hide and the value is stored, so focus events and
    // a refusal's message see nothing open.
    m_edited = -1;
    m_open = Open::None;
    for (QWidget* w : {static_cast<QWidget*>(amountEditor), static_cast<QWidget*>(memoEditor),
                       static_cast<QWidget*>(datePartEditor), static_cast<QWidget*>(datePartArrows),
                       static_cast<QWidget*>(choiceEditor), static_cast<QWidget*>(lookupButton),
                       static_cast<QWidget*>(datePicker)})
        w->hide();
    // m_noStore applies to one closing only; it is reset before storeValue can reopen anything.
    m_noStore = false;
    if (item >= 0 && store)
        m_refused = !storeValue(item, value);
    m_redraw();
    m_hiding = false;
}

// Returns false on a refusal after showing its message, and moveBy and enterItem read that through
// m_refused. All values are copied first because StoreItemValue may change other items, such as
// mirrors and calculations; restoring the whole list undoes them too. A calculation or store error
// is shown and counts as a refusal.
bool BillEditorOverlay::storeValue(int item, const QString& text) {
    try {
        const QStringList before = m_filling.bill.values;
        StoreItemValue(m_filling.bill, item, text);
        // An amount that would print past its item reads as another amount: the bill keeps the
        // values it had.
        if (const std::optional<ItemOverflow> refused =
                RefusedAmount(m_filling.bill, m_filling.currency, m_filling.currencyShown())) {
            m_filling.bill.values = before;
            m_redraw();
            Prompter::instance().error(m_window, refused->message);
            return false;
        }
    } catch (const CalculationError& e) {
        m_redraw();
        Prompter::instance().error(m_window, e.message());
        return false;
    } catch (const StoreError& e) {
        m_redraw();
        Prompter::instance().error(m_window, e.message());
        return false;
    }
    return true;
}

void BillEditorOverlay::lookupWithEnter(const QString& text) {
    if (m_edited < 0)
        return;
    const ItemType type = m_filling.bill.items.at(m_edited).type;
    QStringList values, names;
    guarded(m_window, [&] {
        switch (type) {
        case ItemType::BusinessUnit:
        case ItemType::Contact: {
            // Empty text searches for nothing and leaves the editor open.
            if (text.isEmpty())
                return;
            const bool unit = type == ItemType::BusinessUnit;
            const int found = unit ? m_lookups->SelectBusinessUnit(m_window, text, values, names)
                                   : m_lookups->SelectContact(m_window, text, values, names);
            // Exactly one record applies it. Otherwise the operator may add a new record from the
            // text, and if that is declined or fails, the text itself is kept as the value.
            if (found == 1) {
                applyLookup(values, names);
                return;
            }
            const QString question = unit ? QStringLiteral("需要增加新的业务单位吗 ？")
                                          : QStringLiteral("需要增加新的联系人吗 ？");
            if (Prompter::instance().question(m_window, question) &&
                (unit ? m_lookups->QuickAddBusinessUnit(m_window, text, values)
                      : m_lookups->QuickAddContact(m_window, text, values))) {
                applyLookup(values, names);
                return;
            }
            keepTypedText(text);
            return;
        }
        case ItemType::OwnUnit:
            // An own unit ignores the typed text for searching: the account list is offered, and
            // without a single choice the typed text is kept.
            if (m_lookups->SelectOwnAccount(m_window, values, names) == 1)
                applyLookup(values, names);
            else
                keepTypedText(text);
            return;
        case ItemType::Purpose:
            // Nothing found leaves the editor open for another try.
            if (!text.isEmpty() && m_lookups->SelectPurpose(m_window, text, values, names) == 1)
                applyLookup(values, names);
            return;
        default:
            return;
        }
    });
}

// The button's lists are offered without a search text; a purpose gets an empty filter.
void BillEditorOverlay::pickLookup() {
    if (m_edited < 0)
        return;
    const ItemType type = m_filling.bill.items.at(m_edited).type;
    QStringList values, names;
    guarded(m_window, [&] {
        int chosen = 0;
        switch (type) {
        case ItemType::BusinessUnit:
            chosen = m_lookups->PickBusinessUnit(m_window, values, names);
            break;
        case ItemType::OwnUnit:
            chosen = m_lookups->SelectOwnAccount(m_window, values, names);
            break;
        case ItemType::Purpose:
            chosen = m_lookups->PickPurpose(m_window, QString(), values, names);
            break;
        case ItemType::Contact:
            chosen = m_lookups->PickContact(m_window, values, names);
            break;
        default:
            break;
        }
        if (chosen == 1)
            applyLookup(values, names);
    });
}

// ApplyLookup writes the record's values into the bill itself, so m_noStore keeps hideEditors from
// overwriting them with the editor's text.
void BillEditorOverlay::applyLookup(const QStringList& values, const QStringList& names) {
    const int item = m_edited;
    if (item < 0)
        return;
    ApplyLookup(m_filling.bill, item, values, names);
    m_noStore = true;
    hideEditors();
}

// KeepTypedLookupText stores the text, so m_noStore keeps hideEditors from storing it a second
// time.
void BillEditorOverlay::keepTypedText(const QString& text) {
    const int item = m_edited;
    if (item < 0)
        return;
    KeepTypedLookupText(m_filling.bill, item, text);
    m_noStore = true;
    hideEditors();
}
