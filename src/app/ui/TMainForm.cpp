/*
 * Builds the main window: a banner with three command buttons, a list of bill types on the left,
 * and on the right four bill buttons above the bill list of the chosen type with a welcome panel
 * beside it, plus the menus and their shortcuts. There are two ways to start. The constructor that
 * takes a parent ensures the type table and fills both lists on the first showEvent. The
 * constructor given prepare and tidy callbacks waits for the first paint and then opens the store
 * on a worker thread. That thread fills an OpenedStore it shares with the window and posts
 * showOpenedStore to display the lists; when it finishes, storeOpened reports failures, may offer
 * another try and enables the commands, which the current role then narrows.
 */
#include "app/ui/TMainForm.h"

#include "app/ui/BillCardDelegate.h"
#include "app/ui/CardStyle.h"
#include "app/ui/TypeCardDelegate.h"
#include "app/ui/WelcomePanel.h"
#include "exchange/ui/BackupCommands.h"
#include "issuing/ui/SettleUnfinishedPrints.h"
#include "platform/AppPaths.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/RoleLimit.h"
#include "store/Database.h"
#include "store/Roles.h"
#include "store/StoreFault.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

#include <exception>
#include <functional>

namespace {
// Makes a red separator strip six pixels thick: a column when vertical, a row otherwise. Auto-fill
// makes the palette's Window colour actually paint.
QWidget* bar(QWidget* parent, bool vertical) {
    auto* w = new QWidget(parent);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, Qt::red);
    w->setPalette(pal);
    if (vertical)
        w->setFixedWidth(6);
    else
        w->setFixedHeight(6);
    return w;
}

// Both Window and Base are set, so the colour shows on plain widgets and also on item views, whose
// viewport fills with Base.
void setBackground(QWidget* w, const QColor& c) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    pal.setColor(QPalette::Base, c);
    w->setPalette(pal);
}
} // namespace

// Fills the lists synchronously: ensureTypeTable sets m_firstShow, and the first showEvent then
// calls fillLists.
TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("TMainForm"));
    createWindow();
    ensureTypeTable();
}

// The store is not touched here. The callbacks are kept until openAfterFirstPaint moves them into
// the pair that every opening, retries included, uses.
TMainForm::TMainForm(std::function<void()> prepareStore, std::function<void()> tidyStore)
    : m_prepareStore(std::move(prepareStore)), m_tidyStore(std::move(tidyStore)) {
    createWindow();
    // The menu bar is painted with every first paint of the window.
    menuBar()->installEventFilter(this);
}

void TMainForm::createWindow() {
    setWindowTitle(QStringLiteral("Tarvel智能票据打印 Ver 1.00"));
    QFont base(QStringLiteral("宋体"));
    base.setPixelSize(14);
    setFont(base);
    createLayout();
    createMenus();
    AppPaths::ensureFolders();
}

// storeOpened deletes the thread and nulls m_opening, so m_opening is non-null only while an
// opening is in flight.
TMainForm::~TMainForm() {
    // A window closed while its store is still being opened waits for the reading to end.
    if (m_opening) {
        m_opening->wait();
        delete m_opening;
    }
}

void TMainForm::createLayout() {
    auto* central = new QWidget(this);
    QPalette navy = central->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    central->setPalette(navy);
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(bar(central, false));

    // The banner, the type list and the location bar take the window's face colour; the bill area
    // below takes the palette's HighlightedText colour.
    const QColor face = palette().color(QPalette::Window);
    const QColor below = palette().color(QPalette::HighlightedText);

    auto* banner = new QWidget(central);
    banner->setFixedHeight(56);
    setBackground(banner, face);
    auto* bannerLayout = new QHBoxLayout(banner);
    bannerLayout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QStringLiteral("   Tarvel智能票据打印    版本 1.00"), banner);
    QFont cf(QStringLiteral("微软雅黑"));
    cf.setPixelSize(20);
    cf.setBold(true);
    caption->setFont(cf);
    QPalette blue = caption->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    caption->setPalette(blue);
    bannerLayout->addWidget(caption, 1);
    auto* buttonArea = new QWidget(banner);
    buttonArea->setFixedWidth(320);
    setBackground(buttonArea, face);
    auto* bal = new QHBoxLayout(buttonArea);
    importBillButton = new QPushButton(QStringLiteral("导入票据"), buttonArea);
    informationButton = new QPushButton(QStringLiteral("信息管理"), buttonArea);
    queryButton = new QPushButton(QStringLiteral("统计查询"), buttonArea);
    for (QPushButton* b : {importBillButton, informationButton, queryButton}) {
        b->setFixedSize(88, 40);
        // No banner button takes the keyboard focus, so Tab and the arrow keys stay with the two
        // lists.
        b->setFocusPolicy(Qt::NoFocus);
        bal->addWidget(b);
    }
    bannerLayout->addWidget(buttonArea);
    outer->addWidget(banner);
    outer->addWidget(bar(central, false));

    auto* lower = new QHBoxLayout;
    lower->setSpacing(0);
    typeList = CardStyle::makeList(central, 36);
    typeList->setFixedWidth(200);
    // The background is read from locationLabel each time a card is painted, which is why the
    // lambda may name it before it is created below. The second lambda gives the painter the
    // highlighted type row.
    typeList->setItemDelegate(new TypeCardDelegate(
        typeList, [this] { return locationLabel->palette().color(QPalette::Window); },
        [this] { return m_highlightedTypeRow; }));
    // Watching both the viewport, which receives the mouse events, and the list itself, which
    // receives the key and focus events, lets the window's filter see all of the list's input.
    typeList->viewport()->installEventFilter(this);
    typeList->installEventFilter(this);
    typeList->setObjectName(QStringLiteral("typeList"));
    typeList->setAccessibleName(QStringLiteral("票据类型列表"));
    typeList->setAccessibleDescription(QStringLiteral("上下键选择票据类型，右键或回车转到票据列表"));
    lower->addWidget(typeList);
    lower->addWidget(bar(central, true));

    auto* work = new QWidget(central);
    setBackground(work, face);
    auto* workLayout = new QVBoxLayout(work);
    workLayout->setContentsMargins(0, 0, 0, 0);
    workLayout->setSpacing(0);
    locationLabel = new QLabel(QStringLiteral("  当前位置："), work);
    locationLabel->setFixedHeight(41);
    QFont pf = locationLabel->font();
    pf.setPixelSize(12);
    locationLabel->setFont(pf);
    setBackground(locationLabel, face);
    QPalette lp = locationLabel->palette();
    lp.setColor(QPalette::WindowText, Qt::blue);
    locationLabel->setPalette(lp);
    workLayout->addWidget(locationLabel);
    setBackground(typeList, face);

    auto* belowArea = new QWidget(work);
    setBackground(belowArea, below);
    auto* belowLayout = new QVBoxLayout(belowArea);
    belowLayout->setContentsMargins(0, 0, 0, 0);
    belowLayout->setSpacing(0);
    auto* buttonBar = new QWidget(belowArea);
    buttonBar->setFixedHeight(64);
    auto* strip = new QWidget(buttonBar);
    // The bill buttons are placed by hand. Each is 88 wide and they step by 104 from x = 16, so
    // they sit at 16, 120, 224 and 328, and the last ends at 416. The first edge matches
    // CardStyle::kCardLeft, where the bill cards start.
    strip->setGeometry(0, 0, 489, 64);
    setBackground(strip, below);
    issueButton = new QPushButton(QStringLiteral("开  票"), strip);
    batchPrintButton = new QPushButton(QStringLiteral("批量打印"), strip);
    adjustPositionButton = new QPushButton(QStringLiteral("位置调整"), strip);
    deleteBillButton = new QPushButton(QStringLiteral("删除票据"), strip);
    int x = 16;
    for (QPushButton* b : {issueButton, batchPrintButton, adjustPositionButton, deleteBillButton}) {
        b->setGeometry(x, 12, 88, 40);
        b->setFocusPolicy(Qt::NoFocus);
        x += 104;
    }
    belowLayout->addWidget(buttonBar);
    billList = CardStyle::makeList(belowArea, 32);
    setBackground(billList, below);
    // below is copied into the lambda, so the card background stays the colour read here. The
    // selected row is read from m_selectedBill at every paint.
    billList->setItemDelegate(new BillCardDelegate(
        billList, [below] { return below; }, [this] { return m_selectedBill; }));
    billList->viewport()->installEventFilter(this);
    billList->installEventFilter(this);
    billList->setObjectName(QStringLiteral("billList"));
    billList->setAccessibleName(QStringLiteral("票据列表"));
    billList->setAccessibleDescription(
        QStringLiteral("上下键选择票据，回车开票，Ctrl+回车批量打印，Delete删除票据，左键回到票据类型"));
    auto* gridRow = new QHBoxLayout;
    gridRow->setContentsMargins(0, 0, 0, 0);
    gridRow->addWidget(billList);
    // The panel is told whether a sample bill file exists, judged by a non-empty path, and it
    // starts hidden.
    welcomePanel = new WelcomePanel(!AppPaths::sampleBillFile().isEmpty(), belowArea);
    welcomePanel->hide();
    gridRow->addWidget(welcomePanel, 1);
    gridRow->addStretch();
    belowLayout->addLayout(gridRow, 1);
    workLayout->addWidget(belowArea, 1);
    lower->addWidget(work, 1);
    outer->addLayout(lower, 1);
    setCentralWidget(central);

    connect(issueButton, &QPushButton::clicked, this, &TMainForm::issueBill);
    connect(batchPrintButton, &QPushButton::clicked, this, &TMainForm::printBatch);
    connect(adjustPositionButton, &QPushButton::clicked, this, &TMainForm::adjustPositions);
    connect(deleteBillButton, &QPushButton::clicked, this, &TMainForm::deleteBill);
    connect(welcomePanel, &WelcomePanel::importBillFileRequested, this, &TMainForm::importBill);
    connect(welcomePanel, &WelcomePanel::designBillRequested, this, &TMainForm::designBill);
    connect(welcomePanel, &WelcomePanel::importSampleRequested, this, &TMainForm::importSampleBill);
}

void TMainForm::createMenus() {
    // Creates an action owned by the window that calls the given member function when it is
    // triggered.
    auto action = [this](const QString& caption, void (TMainForm::*handler)()) {
        auto* a = new QAction(caption, this);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    exportBackupAction = action(QStringLiteral("导出系统备份"), &TMainForm::exportBackup);
    importBackupAction = action(QStringLiteral("导入系统备份"), &TMainForm::importBackup);
    importInformationAction = action(QStringLiteral("导入信息"), &TMainForm::importInformation);
    importBillAction = action(QStringLiteral("导入票据"), &TMainForm::importBill);
    designBillAction = action(QStringLiteral("设计票据"), &TMainForm::designBill);
    queryAction = action(QStringLiteral("查询统计"), &TMainForm::queryHistory);
    auditLogAction = action(QStringLiteral("审计日志"), &TMainForm::showAuditLog);
    ownAccountsAction = action(QStringLiteral("本单位帐户"), &TMainForm::manageOwnAccounts);
    businessUnitsAction = action(QStringLiteral("往来业务单位帐户"), &TMainForm::manageBusinessUnits);
    purposesAction = action(QStringLiteral("用途信息"), &TMainForm::managePurposes);
    contactsAction = action(QStringLiteral("联系人"), &TMainForm::manageContacts);
    blankLeavesAction = action(QStringLiteral("票据登记簿"), &TMainForm::manageBlankLeaves);
    choosePrinterAction = action(QStringLiteral("选择打印机"), &TMainForm::choosePrinter);
    calibratePrinterAction = action(QStringLiteral("打印机校准"), &TMainForm::calibratePrinter);
    databaseSettingsAction = action(QStringLiteral("数据库设置"), &TMainForm::changeDatabaseSettings);
    systemSettingsAction = action(QStringLiteral("系统设置"), &TMainForm::editSystemSettings);
    approvalAction = action(QStringLiteral("审核"), &TMainForm::approveBills);
    helpAction = action(QStringLiteral("帮助"), &TMainForm::showHelp);
    aboutAction = action(QStringLiteral("关于"), &TMainForm::showAbout);

    // menu: "票据管理" — 导入票据, 设计票据 | 导出系统备份, 导入系统备份, 导入信息
    QMenu* bills = menuBar()->addMenu(QStringLiteral("票据管理"));
    bills->setToolTipsVisible(true);
    bills->addActions({importBillAction, designBillAction});
    bills->addSeparator();
    bills->addActions({exportBackupAction, importBackupAction, importInformationAction});

    // menu: "信息管理" — 本单位帐户, 往来业务单位帐户, 用途信息, 联系人 | 票据登记簿 | 选择打印机,
    // 打印机校准, 系统设置 | 查询统计, 审计日志
    QMenu* info = menuBar()->addMenu(QStringLiteral("信息管理"));
    informationMenu = new QMenu(this);
    info->setToolTipsVisible(true);
    informationMenu->setToolTipsVisible(true);
    // The information button's popup shares these same action objects with the menu, so enabling
    // or role-limiting one affects both places.
    for (QMenu* menu : {info, informationMenu})
        menu->addActions({ownAccountsAction, businessUnitsAction, purposesAction, contactsAction});
    info->addSeparator();
    info->addAction(blankLeavesAction);
    // The popup gets only the account, purpose, contact and blank-leaf entries, with no separators
    // and no printer or settings items.
    informationMenu->addAction(blankLeavesAction);
    info->addSeparator();
    info->addAction(choosePrinterAction);
    info->addAction(calibratePrinterAction);
    info->addAction(databaseSettingsAction);
    info->addAction(systemSettingsAction);
    info->addAction(approvalAction);
    info->addSeparator();
    info->addAction(queryAction);
    info->addAction(auditLogAction);

    // menu: "票据" — the commands on the selected bill. Enter, Ctrl+Enter and Delete act while the
    // bill list has the focus; 位置调整 anywhere in the window.
    QMenu* billMenu = menuBar()->addMenu(QStringLiteral("票据"));
    // Mirrors a bill button as a menu action with a shortcut. The button's caption with its spaces
    // removed becomes the button's accessible name, and, followed by the key text in brackets, its
    // tooltip.
    const auto billCommand = [this, billMenu](QPushButton* button, const QKeySequence& keys,
                                              Qt::ShortcutContext context) {
        QString caption = button->text();
        caption.remove(QLatin1Char(' '));
        button->setAccessibleName(caption);
        button->setToolTip(caption + QStringLiteral(" (") + keys.toString(QKeySequence::NativeText) +
                           QLatin1Char(')'));
        auto* a = new QAction(caption, this);
        a->setShortcut(keys);
        a->setShortcutContext(context);
        // A trigger goes through the button, and only while the button is enabled, so a shortcut
        // obeys the same store and role limits as the button.
        connect(a, &QAction::triggered, button, [button] {
            if (button->isEnabled())
                button->click();
        });
        billMenu->addAction(a);
        // Adding the action to billList is what scopes a widget-with-children shortcut: it then
        // fires only while the bill list or one of its children has the focus. A window shortcut
        // needs only the menu it is in.
        if (context == Qt::WidgetWithChildrenShortcut)
            billList->addAction(a);
        return a;
    };
    issueBillAction = billCommand(issueButton, QKeySequence(Qt::Key_Return), Qt::WidgetWithChildrenShortcut);
    printBatchAction = billCommand(batchPrintButton, QKeySequence(Qt::CTRL | Qt::Key_Return),
                                   Qt::WidgetWithChildrenShortcut);
    adjustPositionsAction =
        billCommand(adjustPositionButton, QKeySequence(Qt::CTRL | Qt::Key_T), Qt::WindowShortcut);
    deleteBillAction =
        billCommand(deleteBillButton, QKeySequence(Qt::Key_Delete), Qt::WidgetWithChildrenShortcut);
    // This is the platform's standard key for help contents.
    helpAction->setShortcut(QKeySequence::HelpContents);
    // 统计查询 is a banner button the keyboard does not reach: Ctrl+F opens it anywhere.
    if (queryAction) {
        queryAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
        queryButton->setToolTip(QStringLiteral("统计查询 (") +
                                queryAction->shortcut().toString(QKeySequence::NativeText) +
                                QLatin1Char(')'));
    }

    QMenu* about = menuBar()->addMenu(QStringLiteral("关于"));
    about->addAction(helpAction);
    about->addAction(aboutAction);

    // The banner buttons and bill commands show only when their windows exist.
    importBillButton->setVisible(importBillAction != nullptr);
    informationButton->setVisible(!informationMenu->isEmpty());
    queryButton->setVisible(queryAction != nullptr);
    // The click is forwarded to the action, so the banner button and the menu entry run the same
    // handler.
    if (importBillAction)
        connect(importBillButton, &QPushButton::clicked, importBillAction, &QAction::trigger);
    if (queryAction)
        connect(queryButton, &QPushButton::clicked, queryAction, &QAction::trigger);
    // The popup opens at the mouse pointer rather than under the button.
    connect(informationButton, &QPushButton::clicked, this,
            [this] { informationMenu->popup(QCursor::pos()); });
}

// Marks the window for filling on its first show; only the constructor that takes a parent calls
// this.
void TMainForm::ensureTypeTable() {
    m_firstShow = true;
    m_store.ensureBillTypeTable();
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // Filling happens here only on the synchronous path. A pending prepare callback or a running
    // opening thread means the lists arrive through showOpenedStore instead.
    if (m_firstShow && !m_prepareStore && !m_opening)
        fillLists();
}

// What the opening thread read for the first lists, or why it failed.
struct TMainForm::OpenedStore {
    BillStore store;
    QStringList typesWithBills;
    // Stays -1 when the store has no type with bills or the first name has no index, and
    // firstEntries then stays empty.
    int firstType = -1;
    QList<MainItemFlag> firstEntries;
    // error holds a failure before or while the lists were read. tidyError is kept apart because a
    // failed tidy still lets the lists be shown.
    std::exception_ptr error;
    std::exception_ptr tidyError;
};

void TMainForm::openAfterFirstPaint() {
    // Runs once the first paint has reached the screen; until then the lists stay empty. The
    // store is opened on a thread of its own, so that the window keeps taking input however many
    // bills there are. The thread opens the window's connections, tidies the store on them and
    // hands them over with the lists it read, so that the store's schema (five tables a bill) is
    // read and kept once, not once more for the tidying. The commands that change the store are
    // disabled until it is done.
    m_reopenStore = std::move(m_prepareStore);
    m_retidyStore = std::move(m_tidyStore);
    // These are cleared explicitly because a moved-from std::function has an unspecified value,
    // and showEvent tests m_prepareStore.
    m_prepareStore = nullptr;
    m_tidyStore = nullptr;
    // No more menu bar events reach the window's filter, so this runs once.
    menuBar()->removeEventFilter(this);
    startOpening();
}

void TMainForm::startOpening() {
    // The callbacks are copied, not moved, so a retry from offerAnotherTry can call startOpening
    // again with the same callbacks.
    const std::function<void()> prepare = m_reopenStore;
    const std::function<void()> tidy = m_retidyStore;
    // The commands are disabled before the thread starts, and only a storeOpened with no failure
    // enables them again.
    enableStoreCommands(false);
    // A fresh result object is made for each opening. The thread holds its own reference to it, so
    // the result survives storeOpened moving m_opened out.
    m_opened = std::make_shared<OpenedStore>();
    // window is the thread the window lives in; the worker needs it to take over that thread's
    // connections.
    m_opening = QThread::create([this, prepare, tidy, opened = m_opened, window = thread()] {
        {
            // This object is scoped to the block, so it is destroyed before closeThreadConnections
            // below runs.
            const Database::ConnectionsOf windowConnections(window);
            try {
                prepare();
                opened->store.ensureBillTypeTable();
                opened->typesWithBills = opened->store.typesWithBills();
                // What the user may do is read once, with the lists.
                Roles::current();
                if (!opened->typesWithBills.isEmpty())
                    opened->firstType = opened->store.typeIndexOf(opened->typesWithBills.constFirst());
                // Entries are read only for a valid type index; the name comes first in the order
                // typesWithBills returned.
                if (opened->firstType >= 0)
                    opened->firstEntries = opened->store.billEntriesOfType(opened->firstType);
            } catch (...) {
                opened->error = std::current_exception();
            }
            // tidy runs only after a clean open and only when one was given, and its exception is
            // held apart from the open's.
            if (!opened->error && tidy) {
                try {
                    tidy();
                } catch (...) {
                    opened->tidyError = std::current_exception();
                }
            }
        }
        // Where the window had connections already (opened again), the thread used its own.
        Database::closeThreadConnections();
        // On a failed open nothing is posted, so the lists stay empty and storeOpened alone
        // reports the failure.
        if (opened->error)
            return;
        // This is posted to the window's thread before the worker finishes. It is therefore queued
        // ahead of the finished signal, and showOpenedStore runs before storeOpened.
        QMetaObject::invokeMethod(
            this, [this, opened] { showOpenedStore(*opened); }, Qt::QueuedConnection);
    });
    // finished is emitted on the worker thread, so this connection is queued and storeOpened runs
    // on the window's thread.
    connect(m_opening, &QThread::finished, this, &TMainForm::storeOpened);
    m_opening->start();
}

void TMainForm::showOpenedStore(const OpenedStore& opened) {
    m_firstShow = false;
    // The window takes over the store object that the thread opened and read.
    m_store = opened.store;
    showTypeList(opened.typesWithBills);
    showBills(opened.firstType, opened.firstEntries);
    focusBills();
}

void TMainForm::storeOpened() {
    // wait returns only once the run has ended, so the QThread is never deleted while it is still
    // running.
    m_opening->wait();
    delete m_opening;
    m_opening = nullptr;
    // m_opened is moved out first because a retry's startOpening assigns a new m_opened, and this
    // local keeps the failed result alive meanwhile.
    const std::shared_ptr<OpenedStore> opened = std::move(m_opened);
    // Only a passing fault that offerAnotherTry handles ends here; every other failure falls
    // through to be reported.
    if (opened->error && offerAnotherTry(opened->error))
        return;
    // The open's error is checked before the tidy's, and only the first one present is reported.
    // After it, storeFailed is emitted and the commands stay disabled.
    for (const std::exception_ptr& error : {opened->error, opened->tidyError})
        if (error) {
            guarded(this, [&] { std::rethrow_exception(error); });
            emit storeFailed();
            return;
        }
    // This is reached only with no error at all, and enabling the commands also reapplies the role
    // limits.
    enableStoreCommands(true);
    SettleUnfinishedPrints(this);
}

// Returns true when it has dealt with the error: the operator chose to quit, and storeFailed was
// emitted, or a new opening was started. For a shared store the answers are retry, local store and
// quit, so index 1 clears the store address for this start and reopens. Any index outside the list
// gives an empty answer from value(), which counts as quit.
bool TMainForm::offerAnotherTry(const std::exception_ptr& error) {
    // A full disk or a server that does not answer may pass; the operator chooses to try again,
    // to work on the folder's own store for this start, or to leave.
    try {
        std::rethrow_exception(error);
    } catch (const StoreFault& fault) {
        // A fault that will not pass goes back to storeOpened for the ordinary report.
        if (!fault.passing())
            return false;
        const QString retry = QStringLiteral("重试");
        const QString local = QStringLiteral("使用本文件夹的数据库");
        const QString quit = QStringLiteral("退出");
        const QStringList answers =
            Database::isShared() ? QStringList{retry, local, quit} : QStringList{retry, quit};
        const QString answer = answers.value(Prompter::instance().choose(this, fault.message(), answers));
        if (answer == quit || answer.isEmpty()) {
            emit storeFailed();
            return true;
        }
        if (answer == local)
            Database::setStoreUrl({});
        startOpening();
        return true;
    } catch (...) {
        // Exceptions other than StoreFault are never offered another try.
        return false;
    }
}

// The printer choice, printer calibration, database settings, system settings, audit log, help and
// about entries are in neither list, so they stay usable while the store is opening.
void TMainForm::enableStoreCommands(bool enable) {
    for (QAction* a : {importBillAction, designBillAction, exportBackupAction, importBackupAction,
                       importInformationAction, queryAction, ownAccountsAction, businessUnitsAction,
                       purposesAction, contactsAction, blankLeavesAction, approvalAction})
        a->setEnabled(enable);
    for (QPushButton* b : {importBillButton, informationButton, queryButton, issueButton, batchPrintButton,
                           adjustPositionButton, deleteBillButton})
        b->setEnabled(enable);
    // The role limits come after the blanket enable, so they have the last word.
    if (enable)
        limitCommandsByRole();
}

// Each right's reason from Roles::whyNot is passed to limitByRole for the commands that need that
// right. Print covers issuing and batch printing. Bill changes cover import, position adjustment,
// deletion and design. Backups cover the two imports, and reference lists cover the four list
// editors. Export backup, query, approval and the blank-leaf register are not limited here.
void TMainForm::limitCommandsByRole() {
    const QString print = Roles::whyNot(Roles::Right::Print);
    const QString bills = Roles::whyNot(Roles::Right::ChangeBills);
    const QString backups = Roles::whyNot(Roles::Right::Backups);
    const QString lists = Roles::whyNot(Roles::Right::ReferenceLists);
    for (QPushButton* b : {issueButton, batchPrintButton})
        limitByRole(b, print);
    for (QPushButton* b : {importBillButton, adjustPositionButton, deleteBillButton})
        limitByRole(b, bills);
    for (QAction* a : {importBillAction, designBillAction})
        limitByRole(a, bills);
    for (QAction* a : {importBackupAction, importInformationAction})
        limitByRole(a, backups);
    for (QAction* a : {ownAccountsAction, businessUnitsAction, purposesAction, contactsAction})
        limitByRole(a, lists);
    // The welcome panel's offers of new bills get the same reason as bill changes.
    welcomePanel->refuseNewBills(bills);
}

// This is the synchronous counterpart of the threaded opening: it reads the store on the window's
// thread inside guarded, then places the focus.
void TMainForm::fillLists() {
    m_firstShow = false;
    guarded(this, [this] {
        limitCommandsByRole();
        fillTypeList();
        int type = -1;
        // The type list may be empty, so a missing first item gives an empty name, and type stays
        // -1 for listBills.
        const QString first = typeList->item(0, 0) ? typeList->item(0, 0)->text() : QString();
        if (!first.isEmpty())
            type = m_store.typeIndexOf(first);
        listBills(type);
    });
    // This is outside guarded, so the focus is placed even when reading failed.
    focusBills();
}

// The bill list gets the focus only when a bill is selected and the list is visible; otherwise the
// type list gets it.
void TMainForm::focusBills() {
    (m_selectedBill >= 0 && billList->isVisible() ? billList : typeList)->setFocus();
}
