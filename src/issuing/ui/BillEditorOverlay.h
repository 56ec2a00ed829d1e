#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QDateEdit;
class QFrame;
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class QPoint;
class QToolButton;
class QWidget;
class ReferenceLookups;
class TypingGuard;
class UpDown;
struct BillInFilling;

// The editors of the bill filling window, laid over the picture of the bill: a click on an input
// item opens the editor its kind takes (EditorFor) over the item's box; Enter, Esc, a click
// elsewhere or a change of focus close it, storing the value by the item's rules. Lookup items
// find their reference record on Enter or through the button beside them.
//
// The keyboard walks the input items in their input order: Enter and Tab store the open editor's
// value and open the next item's editor, Shift+Tab the previous one's; a value the rules refuse keeps
// its editor open. Check boxes take no editor: the item cursor (a dotted frame over the item) holds
// the focus there, and Space ticks or unticks. Past the last item, passedLastItem is emitted.
class BillEditorOverlay : public QObject {
    Q_OBJECT
public:
    // The editors become children of picture; window asks the operator. redraw draws the values
    // again after a value changed.
    BillEditorOverlay(QWidget* picture, QWidget* window, BillInFilling& filling,
                      std::function<void()> redraw);
    ~BillEditorOverlay() override;

    void setLookups(std::unique_ptr<ReferenceLookups> lookups);

    // Opens the editor of the first input item at the point of the picture (after storing the
    // value of an open editor); a click beside every item only closes the open one.
    void openEditorAt(const QPoint& pos);
    // Hides the open editor, storing its value unless storing was called off, and redraws.
    void hideEditors();
    // The look-up button beside a lookup item: picks a record from the item's whole list.
    void pickLookup();
    // F4: the look-up of the open lookup item, or the drop-down of a list or date item.
    void openItemList();

    // The order the keyboard walks the input items in (indexes into the bill's items).
    void setInputOrder(const QList<int>& order) { m_order = order; }
    const QList<int>& inputOrder() const { return m_order; }
    // Puts the item cursor on the item the keyboard is at (the first one at first), with the focus.
    void focusItemCursor();
    // The item the item cursor is on or would go to; -1 for none.
    int cursorItem() const { return m_cursor; }

    // The item last clicked, and the item whose editor is open; -1 for none.
    int clickedItem() const { return m_clicked; }
    int editedItem() const { return m_edited; }
    // Forgets the clicked item (a command or a new bill came between).
    void forgetClick() { m_clicked = m_edited = -1; }

    QLineEdit* amountEditor = nullptr;    // amounts
    QPlainTextEdit* memoEditor = nullptr; // free text, digit grids, quantities, lookups
    QLineEdit* datePartEditor = nullptr;  // year, month or day as a number
    UpDown* datePartArrows = nullptr;     // the arrows beside it
    QComboBox* choiceEditor = nullptr;    // bill kinds, return reasons, handlers, telephones
    QToolButton* lookupButton = nullptr;  // "…" beside a lookup item
    QDateEdit* datePicker = nullptr;      // a whole date with its calendar
    QFrame* itemCursor = nullptr;         // the keyboard's place on an item without an open editor

signals:
    // Enter or Tab on the last item in the input order stored it.
    void passedLastItem();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Open { None, Amount, Memo, DatePart, Choice, Date };

    void createEditors(QWidget* picture);
    void openEditor(int item);
    void placeEditor(QWidget* editor, int width, int height);
    QWidget* openWidget() const;
    bool editorKey(QObject* watched, const QKeyEvent* key);
    void endWithEnter(int step);
    void lookupWithEnter(const QString& text);
    void applyLookup(const QStringList& values, const QStringList& names);
    void keepTypedText(const QString& text);
    // False when the rules refused the value (the bill keeps its values) or a calculation failed.
    bool storeValue(int item, const QString& text);
    void focusChanged(QWidget* now);
    // Stores the open editor's value and goes to the next (1) or previous (-1) item of the input
    // order; a refused value leaves the editor open with the text as typed.
    void moveBy(int step);
    // Opens the item's editor, or puts the item cursor on a check box.
    void enterItem(int item);
    bool cursorKey(const QKeyEvent* key);
    void describe(QWidget* editor, int item);

    QWidget* m_picture;
    QWidget* m_window;
    BillInFilling& m_filling;
    std::function<void()> m_redraw;
    std::unique_ptr<ReferenceLookups> m_lookups;
    QMetaObject::Connection m_focusConnection;
    TypingGuard* m_amountGuard = nullptr;
    TypingGuard* m_memoGuard = nullptr;
    TypingGuard* m_datePartGuard = nullptr;

    QList<int> m_order;
    int m_clicked = -1;
    int m_edited = -1;
    int m_cursor = -1;
    bool m_refused = false;     // the last value stored was refused
    bool m_dialogTaken = false; // the month-day-time dialog closed with OK
    Open m_open = Open::None;
    QString m_openValue;
    bool m_noStore = false;
    bool m_choiceTyped = false;
    bool m_hiding = false;
};
