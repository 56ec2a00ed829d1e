/*
 * Runs the bill filling dialog. The constructor builds the bill picture in a scroll area, the item
 * editors over it, the command buttons, the print status, the leaf choice and the pre-bill list,
 * all working on the one m_filling. Nothing is loaded until the first non-spontaneous show:
 * loadBill then reads the working bill, applies defaults and remembered items, builds the picture,
 * sizes the window and sets m_ready, and lays any pending reprint over the result. Each command
 * hides the open editors, hands the work to BillPrintCommands or PreBillList, and mostly ends in
 * commandDone. Closing clears m_ready, so setBill must come before a show, and each later show
 * loads the bill again.
 */
#include "issuing/ui/TMakeBillForm.h"

#include "issuing/CurrencyTable.h"
#include "issuing/ItemValueRules.h"
#include "issuing/PreBillTable.h"
#include "issuing/PrintRecords.h"
#include "issuing/ui/BillEditorOverlay.h"
#include "issuing/ui/BillPrintCommands.h"
#include "issuing/ui/LeafChoice.h"
#include "issuing/ui/PreBillList.h"
#include "issuing/ui/ReferenceLookups.h"
#include "platform/Clock.h"
#include "platform/ui/CommandKeys.h"
#include "platform/ui/MinimizeFollow.h"
#include "platform/ui/Prompter.h"
#include "templates/InputOrder.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// Height kept for each row of the pre-bill list; sizeWindow keeps room for six rows, which is 108
// pixels.
constexpr int kListRowHeight = 18;

// Treats the main Return key and the keypad Enter key alike.
bool isEnter(const QKeyEvent* key) {
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}
} // namespace

TMakeBillForm::TMakeBillForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TMakeBillForm"));
    setModal(true);
    setWindowFlags(windowFlags() | Qt::WindowMinimizeButtonHint);
    currencySelector = new QComboBox(this);
    currencySelector->setObjectName(QStringLiteral("currencySelector"));
    currencySelector->addItems(CurrencyTable::names());
    currencySelector->setCurrentIndex(0);
    // activated fires only on the operator's own choice and not on setCurrentIndex, so loadReprint
    // and loadSelectedPreBill set m_filling.currency themselves.
    connect(currencySelector, &QComboBox::activated, this, &TMakeBillForm::changeCurrency);

    pictureScroller = new QScrollArea(this);
    pictureScroller->setAccessibleName(QStringLiteral("票据：点项目或按回车输入"));
    pictureScroller->setObjectName(QStringLiteral("pictureScroller"));
    pictureScroller->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label keeps the picture's own size, and the scroll area scrolls over it instead of
    // stretching it.
    pictureScroller->setWidgetResizable(false);
    // A press on the look-up button or the arrows beside an editor must leave the focus in the
    // editor; a picture that took the focus would close the editor before the release.
    pictureScroller->setFocusPolicy(Qt::NoFocus);
    pictureView = new QLabel;
    pictureView->setObjectName(QStringLiteral("pictureView"));
    pictureView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pictureScroller->setWidget(pictureView);
    pictureView->setAccessibleName(QStringLiteral("票据"));
    // Tabbing into the picture puts the keyboard on an item; a click does not take the focus.
    pictureView->setFocusPolicy(Qt::TabFocus);
    // The form filters the picture's events so that the keyboard moves onto the item cursor when
    // the picture gains focus.
    pictureView->installEventFilter(this);
    // The overlay is given m_filling and a callback that redraws the picture after an edit.
    editors = new BillEditorOverlay(pictureView, this, m_filling, [this] { redraw(); });

    currencySelector->setAccessibleName(QStringLiteral("币种"));
    currencyLabel = new QLabel(QStringLiteral("币种:"), this);
    currencyLabel->setBuddy(currencySelector);
    currencyLabel->setStyleSheet(QStringLiteral("color: red"));
    commandBar = new QWidget(this);
    auto* bar = new QHBoxLayout(commandBar);
    bar->setContentsMargins(0, 0, 0, 0);
    auto button = [this, bar](const char* text, const char* name, void (TMakeBillForm::*handler)(),
                              const QKeySequence& keys) {
        const QString caption = QString::fromUtf8(text);
        auto* b = new QPushButton(caption, commandBar);
        b->setObjectName(QString::fromLatin1(name));
        // A focused button takes Enter as it takes Space (eventFilter). None is the dialog's
        // default: Enter outside the buttons belongs to the item editors, so no button is drawn
        // as if Enter pressed it.
        b->setAutoDefault(false);
        b->installEventFilter(this);
        b->setMinimumSize(88, 32);
        // The accessible name drops the spaces that pad the caption, so "打  印" is read as "打印".
        QString plain = caption;
        plain.remove(QLatin1Char(' '));
        b->setAccessibleName(plain);
        connect(b, &QPushButton::clicked, this, handler);
        // Batch print and exit pass an empty sequence and get no command keys.
        if (!keys.isEmpty())
            giveCommandKeys(b, keys);
        bar->addWidget(b);
        return b;
    };
    preBillButton = button("预 开 票", "preBillButton", &TMakeBillForm::keepAsPreBill,
                           QKeySequence(QStringLiteral("Ctrl+S")));
    newBillButton =
        button("新 开 票", "newBillButton", &TMakeBillForm::newBill, QKeySequence(QStringLiteral("Ctrl+N")));
    previewButton = button("打印预览", "previewButton", &TMakeBillForm::previewPrint,
                           QKeySequence(QStringLiteral("Ctrl+Shift+P")));
    exportPdfButton = button("导出PDF", "exportPdfButton", &TMakeBillForm::exportPdf,
                             QKeySequence(QStringLiteral("Ctrl+E")));
    printButton =
        button("打  印", "printButton", &TMakeBillForm::printBill, QKeySequence(QStringLiteral("Ctrl+P")));
    batchPrintButton = button("批量打印", "batchPrintButton", &TMakeBillForm::printBatch, {});
    exitButton = button("退  出", "exitButton", &TMakeBillForm::leave, {});
    // F4 opens the look-up list from anywhere in the window.
    auto* lookup = new QShortcut(QKeySequence(Qt::Key_F4), this);
    connect(lookup, &QShortcut::activated, editors, &BillEditorOverlay::openItemList);
    // Past the last item the keyboard reaches the print command, which the operator then gives.
    connect(editors, &BillEditorOverlay::passedLastItem, this,
            [this] { (printButton->isVisible() ? printButton : exitButton)->setFocus(Qt::TabFocusReason); });

    // The list is given m_filling, and its menu request and its choose action both come back to
    // this form.
    preBillList = new PreBillList(this, m_filling);
    preBillList->setAccessibleName(QStringLiteral("预开票列表"));
    connect(preBillList, &PreBillList::menuAsked, this, &TMakeBillForm::openPreBillMenu);
    connect(preBillList->choosePreBillAction, &QAction::triggered, this, &TMakeBillForm::loadSelectedPreBill);
    m_commands = new BillPrintCommands(this, m_filling, [this] { preBillList->fill(); });
    printStatusLabel = new QLabel(this);
    printStatusLabel->setObjectName(QStringLiteral("printStatusLabel"));
    // A long status (a job's state, a refusal) takes the room the line has, never a wider window;
    // the whole text stands in the tooltip.
    printStatusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_commands->setStatusShown([this](const QString& text) {
        printStatusLabel->setText(text);
        printStatusLabel->setToolTip(text);
    });
    leafChoice = new LeafChoice(this);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(8, 0, 0, 0); // the label keeps off the window's edge
    top->addWidget(currencyLabel);
    top->addWidget(currencySelector);
    top->addSpacing(16);
    top->addWidget(printStatusLabel, 1);
    top->addSpacing(16);
    top->addWidget(leafChoice);
    top->addWidget(commandBar);
    auto* splitter = new QFrame(this);
    splitter->setFixedHeight(4);
    splitter->setStyleSheet(QStringLiteral("background: red"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    // Only the picture stretches; the command row, the red divider and the pre-bill list keep
    // their heights.
    layout->addWidget(pictureScroller, 1);
    layout->addLayout(top);
    layout->addWidget(splitter);
    layout->addWidget(preBillList);
}

TMakeBillForm::~TMakeBillForm() {
    // The editors go before the widgets they watch, which move the focus as they are destroyed.
    delete editors;
}

void TMakeBillForm::setBill(const MainItemFlag& entry, const QStringList& typeNames) {
    m_filling.entry = entry;
    m_filling.typeNames = typeNames;
}

void TMakeBillForm::setLookups(std::unique_ptr<ReferenceLookups> lookups) {
    editors->setLookups(std::move(lookups));
}

int TMakeBillForm::clickedItem() const {
    return editors->clickedItem();
}

int TMakeBillForm::editedItem() const {
    return editors->editedItem();
}

int TMakeBillForm::preBillCount() const {
    return preBillList->preBillCount();
}

QString TMakeBillForm::nextPreBillNumber() const {
    return QString::number(preBillList->nextNumber());
}

void TMakeBillForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous show, such as a restore from minimized, does not reload, and m_ready stops a
    // second show from loading over the operator's values. m_ready is set only near the end of
    // loadBill, so a load that stops early moves no focus, and the next show tries again.
    if (!m_ready && !event->spontaneous()) {
        guarded(this, [this] { loadBill(); });
        // The keyboard starts on the first item.
        if (m_ready)
            editors->focusItemCursor();
    }
}

bool TMakeBillForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(event)) &&
        (static_cast<QKeyEvent*>(event)->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Enter on a command button, with no modifier other than the keypad's, clicks the button
        // when it is enabled and is swallowed even when it is disabled, so it never reaches
        // keyPressEvent; Shift+Enter passes on.
        if (auto* b = qobject_cast<QPushButton*>(watched); b && b->parentWidget() == commandBar) {
            if (b->isEnabled())
                b->click();
            return true;
        }
    }
    // The move onto the item cursor is queued, so it runs after the picture's own focus change has
    // finished.
    if (watched == pictureView && event->type() == QEvent::FocusIn && m_ready)
        QMetaObject::invokeMethod(editors, &BillEditorOverlay::focusItemCursor, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

void TMakeBillForm::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    followMinimizedState(this, event);
}

void TMakeBillForm::closeEvent(QCloseEvent* event) {
    // Open editors are hidden first; clearing m_ready makes the next show load the bill afresh.
    editors->hideEditors();
    m_ready = false;
    QDialog::closeEvent(event);
}

void TMakeBillForm::keyPressEvent(QKeyEvent* event) {
    // The window is left with "退  出"; Esc and Enter belong to the editors.
    if (event->key() == Qt::Key_Escape || isEnter(event)) {
        // Accepting the key stops QDialog from rejecting on Esc or from pressing a default button
        // on Enter.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TMakeBillForm::loadBill() {
    // The screen DPI is read first, because both the working bill and the picture are built for
    // it.
    m_filling.screenDpi = logicalDpiX();
    editors->forgetClick();
    m_filling.bill = LoadWorkingBill(m_filling.screenDpi);
    // The placement comes from the bill's entry and overrides whatever the loaded template holds.
    m_filling.bill.placement = m_filling.entry.placement;
    // Reset on each load, so a bad item font is reported once again after every reload.
    m_fontErrorShown = false;

    preBillList->showColumns();
    m_filling.currency = currencySelector->currentIndex();
    preBillList->fill();
    // A batch row being corrected prints nothing here, so it takes no leaf.
    leafChoice->setBill(m_correcting ? QString() : m_filling.entry.historyTable);
    // Defaults go first and remembered items over them, so a remembered value wins where both
    // exist.
    SetDefaultValues(m_filling.bill, Clock::now());
    LoadRememberedItems(m_filling.entry.autoTable, m_filling.bill, Remembered::All);
    m_filling.picture.build(m_filling.bill, m_filling.screenDpi);
    editors->setInputOrder(InputOrder(m_filling.bill.items, m_filling.entry.inputOrder));
    // sizeWindow needs the built picture, so it runs after build and before the first redraw.
    sizeWindow();
    redraw();
    m_ready = true;
    setWindowTitle(m_filling.typeNames.value(m_filling.bill.page.typeIndex) + QStringLiteral("--") +
                   m_filling.bill.page.billName + QStringLiteral("  开票"));
    // With no currency shown, the bill uses currency 0 whatever the selector holds.
    const bool shown = m_filling.currencyShown();
    currencyLabel->setVisible(shown);
    currencySelector->setVisible(shown);
    if (!shown)
        m_filling.currency = 0;
    // The reprint is laid over last, replacing defaults and remembered values item by item.
    if (m_reprint)
        loadReprint();
}

void TMakeBillForm::setReprint(const QHash<QString, QString>& values, int currency,
                               std::optional<qint64> original, bool voidOriginal) {
    m_reprint = Reprint{values, currency};
    m_commands->setReprintOf(original, voidOriginal);
}

void TMakeBillForm::setCorrecting(bool correcting) {
    m_correcting = correcting;
    // The five print and keep buttons are hidden while 新 开 票 and 退  出 stay, so passing the last
    // item then focuses 退  出.
    for (QPushButton* b : {preBillButton, previewButton, exportPdfButton, printButton, batchPrintButton})
        b->setVisible(!correcting);
}

void TMakeBillForm::loadReprint() {
    FilledBill& bill = m_filling.bill;
    for (int i = 0; i < bill.count(); ++i) {
        // Values are matched by item name; names the bill lacks are ignored, and items with no
        // value keep what loadBill gave them.
        const auto v = m_reprint->values.find(bill.items.at(i).name);
        if (v != m_reprint->values.end())
            bill.values[i] = *v;
    }
    // The numbers go on from the last print, never back to the old record's.
    guarded(this, [this] {
        LoadRememberedItems(m_filling.entry.autoTable, m_filling.bill, Remembered::NumbersOnly);
    });
    // The record's currency is taken only when the currency is shown and the index lies within the
    // selector, such as 3 with 5 names; otherwise the loaded currency stays.
    if (m_filling.currencyShown() && m_reprint->currency >= 0 &&
        m_reprint->currency < currencySelector->count()) {
        currencySelector->setCurrentIndex(m_reprint->currency);
        m_filling.currency = m_reprint->currency;
    }
    // Dropped so the reprint is applied once; a later load after closing starts from the defaults.
    m_reprint.reset();
    redraw();
}

void TMakeBillForm::sizeWindow() {
    const QImage& pic = m_filling.picture.base();
    pictureView->resize(pic.size());
    // Measured against the program's main window, also when opened from another window (重打 from
    // the query window), so that the bill gets the room it needs wherever it is opened from.
    QWidget* top = parentWidget() ? parentWidget()->window() : nullptr;
    while (top && top->parentWidget())
        top = top->parentWidget()->window();
    // With no parent window, or an empty geometry, the screen's available area is used instead.
    QRect main = top ? top->geometry() : QRect();
    if (main.isEmpty() && screen())
        main = screen()->availableGeometry();
    const int listHeight = 6 * kListRowHeight;
    const int panelHeight = commandBar->sizeHint().height() + 8;
    const int splitterHeight = 4;
    int scrollHeight = pic.height() + 4;
    bool heightLimited = false;
    // Example: with a main height of 1000 and a command bar hint of 32, panelHeight is 40 and the
    // limit is 1000-108-40-4-50 = 798. A picture 900 high, 904 with its frame, is cut to 798 and
    // scrolls; the floor of 100 keeps a very short window usable.
    if (scrollHeight >= main.height() - listHeight - panelHeight - splitterHeight - 50) {
        heightLimited = true;
        scrollHeight = std::max(100, main.height() - 50 - listHeight - panelHeight - splitterHeight);
    }
    const int least = currencyLabel->sizeHint().width() + currencySelector->sizeHint().width() +
                      commandBar->sizeHint().width() + 24;
    // A cut height brings a vertical scroll bar, so 22 pixels are added for it.
    int width = pic.width() + 4 + (heightLimited ? 22 : 0);
    const bool widthLimited = width > main.width();
    if (widthLimited)
        width = main.width();
    // The width never drops below what the currency and command row needs, even on a narrower
    // screen.
    width = std::max(width, least);
    // A cut width on its own brings a horizontal scroll bar, so 18 pixels of height are added for
    // it.
    if (widthLimited && !heightLimited)
        scrollHeight += 18;
    // A picture that fits is shown whole.
    pictureScroller->setMinimumSize(std::min(width, 200),
                                    heightLimited ? std::min(scrollHeight, 100) : scrollHeight);
    resize(width + 4, scrollHeight + panelHeight + splitterHeight + listHeight + 8);
}

void TMakeBillForm::redraw() {
    // m_shown keeps the drawn image for picture().
    m_shown = m_filling.picture.withValues(m_filling.bill, m_filling.currency, currencyShown());
    pictureView->setPixmap(QPixmap::fromImage(m_shown));
    // An unreadable item font is told once; the item stays undrawn.
    if (!m_filling.picture.fontError().isEmpty() && !m_fontErrorShown) {
        m_fontErrorShown = true;
        Prompter::instance().error(this, m_filling.picture.fontError());
    }
}

void TMakeBillForm::commandDone() {
    redraw();
    editors->forgetClick();
}

void TMakeBillForm::changeCurrency(int index) {
    m_filling.currency = index;
    redraw();
}

void TMakeBillForm::newBill() {
    editors->hideEditors();
    // The same defaults and remembered items as loadBill, so 新 开 票 starts the bill as opening the
    // window does.
    guarded(this, [this] {
        SetDefaultValues(m_filling.bill, Clock::now());
        LoadRememberedItems(m_filling.entry.autoTable, m_filling.bill, Remembered::All);
    });
    commandDone();
}

void TMakeBillForm::leave() {
    editors->hideEditors();
    close();
}

void TMakeBillForm::printBill() {
    editors->hideEditors();
    // The operator's chosen leaf is handed over before printing, and the choice is refreshed after
    // the print.
    m_commands->setLeaf(leafChoice->wantedLeaf());
    m_commands->printBill();
    leafChoice->refresh();
    commandDone();
}

void TMakeBillForm::previewPrint() {
    editors->hideEditors();
    m_commands->setLeaf(leafChoice->wantedLeaf());
    m_commands->previewPrint();
    leafChoice->refresh();
    commandDone();
}

void TMakeBillForm::printBatch() {
    editors->hideEditors();
    // Batch printing sets no leaf from the choice.
    m_commands->printBatch();
    leafChoice->refresh();
    commandDone();
}

void TMakeBillForm::exportPdf() {
    editors->hideEditors();
    m_commands->exportPdf();
    // Exporting a PDF changes no values, so the click is forgotten without a redraw.
    editors->forgetClick();
}

void TMakeBillForm::keepAsPreBill() {
    editors->hideEditors();
    preBillList->keepBill();
}

void TMakeBillForm::loadSelectedPreBill() {
    guarded(this, [this] {
        const std::optional<PreBill> pre =
            PreBillTable(m_filling.entry.preBillTable).find(preBillList->selectedNumber());
        if (!pre)
            return;
        FilledBill& bill = m_filling.bill;
        for (int i = 0; i < bill.count(); ++i) {
            const auto v = pre->values.find(bill.items.at(i).name);
            if (v != pre->values.end())
                bill.values[i] = *v;
        }
        // The pre-bill's currency is taken as it is; the selector follows only when the index lies
        // within its items.
        m_filling.currency = pre->currency;
        // Numbers are reloaded from the remembered items, so they go on from the last print rather
        // than from the pre-bill.
        LoadRememberedItems(m_filling.entry.autoTable, bill, Remembered::NumbersOnly);
        if (m_filling.currency >= 0 && m_filling.currency < currencySelector->count())
            currencySelector->setCurrentIndex(m_filling.currency);
        commandDone();
    });
}

void TMakeBillForm::openPreBillMenu() {
    editors->hideEditors();
    // The menu opens at the mouse position, and only on a loaded bill that has kept pre-bills.
    if (m_ready && preBillCount() > 0)
        preBillList->preBillMenu->popup(QCursor::pos());
}
