/*
 * Reads a scanned form on a worker thread, then lists each proposed item as a table row and draws
 * the same items over the straightened picture in ScanPreview. Table row i, preview shape i and
 * m_result.proposals[i] all describe one proposal, so the code relies on the table keeping the
 * proposal order, with no sorting or inserted rows. Edits in the table (cell text, check box,
 * current cell, kind drop-down) rebuild the preview through showSelection, and a click in the
 * preview makes that row current. On accept, takeRows checks the checked rows, builds items from
 * each proposal plus the operator's edits, makes relations follow renamed and dropped items, and
 * keeps the result for acceptedItems.
 */
#include "templates/ui/ScanProposalDialog.h"

#include "platform/ui/Prompter.h"
#include "templates/ItemType.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QThread>
#include <QVBoxLayout>

#include <atomic>
#include <exception>

// The straightened scan with the proposed items drawn over it: taken items in blue, dropped ones
// dotted grey, the current row in red. A click on an item makes its row current.
class ScanPreview : public QWidget {
public:
    // Until a picture arrives the widget keeps only this minimum size inside its scroll area.
    explicit ScanPreview(QWidget* parent) : QWidget(parent) { setMinimumSize(200, 120); }

    // The picture is shown a fixed width across, as tall as its proportions make it.
    void setPicture(const QImage& picture, int dpi) {
        // The dpi is kept with the picture because perTenth needs it to turn tenths of a
        // millimetre into picture pixels.
        m_picture = picture;
        m_dpi = dpi;
        // A null picture keeps the previous size. Example: a 2480×3508 picture becomes 1040×1471
        // (1040*3508/2480, with integer division), and the scroll area scrolls over the rest.
        if (!picture.isNull())
            setFixedSize(ShownWidth, ShownWidth * picture.height() / picture.width());
        update();
    }
    static constexpr int ShownWidth = 1040;
    // One proposed item. tenths is its rectangle in tenths of a millimetre on the form, and taken
    // mirrors the row's check box.
    struct Shape {
        QRect tenths;
        QString name;
        bool taken = true;
    };
    // current is the table's current row. It is -1 when no row is current, so no shape is drawn
    // red.
    void setShapes(const QList<Shape>& shapes, int current) {
        m_shapes = shapes;
        m_current = current;
        update();
    }
    // Called with the index of the picked shape. If it is unset, clicks do nothing.
    std::function<void(int)> onPicked;

    // Scales a rectangle in tenths to widget pixels. Example: dpi 300, picture 2480 px wide,
    // widget 1040 px: perTenth = 1040/2480*300/254 ≈ 0.495, so an item 500 tenths (50 mm) from the
    // left starts at x ≈ 247.6.
    QRectF onScreen(const QRect& tenths) const {
        const double f = perTenth();
        return QRectF(tenths.left() * f, tenths.top() * f, tenths.width() * f, tenths.height() * f);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (m_picture.isNull())
            return;
        // The height comes from the picture's proportions, as in setPicture, so the drawing and
        // the fixed widget size agree.
        p.drawImage(QRectF(0, 0, width(), width() * double(m_picture.height()) / m_picture.width()),
                    m_picture);
        for (int i = 0; i < m_shapes.size(); ++i) {
            const Shape& s = m_shapes.at(i);
            // Red for the current row wins over both other colours. A dropped current row still
            // draws dotted, because the style below depends only on taken.
            QPen pen(i == m_current ? QColor(Qt::red) : s.taken ? QColor(0, 90, 220) : QColor(Qt::gray));
            pen.setWidth(i == m_current ? 2 : 1);
            pen.setStyle(s.taken ? Qt::SolidLine : Qt::DotLine);
            p.setPen(pen);
            const QRectF r = onScreen(s.tenths);
            p.drawRect(r);
            // The name is inset 2 px inside the frame so it does not overlap the border.
            p.drawText(r.adjusted(2, 1, -2, -1), Qt::AlignLeft | Qt::AlignTop, s.name);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        // The smallest item under the pointer wins, so that an item inside another can be picked.
        int best = -1;
        for (int i = 0; i < m_shapes.size(); ++i) {
            if (!onScreen(m_shapes.at(i).tenths).contains(event->position()))
                continue;
            // Areas are compared in tenths. The test is strict, so when two items are equal in
            // size the earlier row wins.
            if (best < 0 || m_shapes.at(i).tenths.width() * m_shapes.at(i).tenths.height() <
                                m_shapes.at(best).tenths.width() * m_shapes.at(best).tenths.height())
                best = i;
        }
        if (best >= 0 && onPicked)
            onPicked(best);
    }

private:
    // Screen pixels per tenth of a millimetre: the picture fills the widget's width.
    double perTenth() const { return static_cast<double>(width()) / m_picture.width() * m_dpi / 254.0; }

    QImage m_picture;
    int m_dpi = 254;
    QList<Shape> m_shapes;
    int m_current = -1;
};

// Builds the settings row, the preview/table splitter and the bottom bar. Everything stays empty
// and Accept stays disabled until readScan succeeds.
ScanProposalDialog::ScanProposalDialog(const QString& scanPath, QWidget* parent)
    : QDialog(parent), m_path(scanPath) {
    setObjectName(QStringLiteral("ScanProposalDialog"));
    setWindowTitle(QStringLiteral("从扫描件识别"));
    setModal(true);
    resize(1100, 720);
    auto* layout = new QVBoxLayout(this);

    auto* settings = new QHBoxLayout;
    auto* dpiCaption = new QLabel(QStringLiteral("分辨率:"), this);
    settings->addWidget(dpiCaption);
    dpiBox = new QSpinBox(this);
    dpiBox->setObjectName(QStringLiteral("dpiBox"));
    dpiBox->setAccessibleName(QStringLiteral("分辨率"));
    dpiCaption->setBuddy(dpiBox);
    // Value 0 shows the special text instead of a number. readScan passes 0 through to the scan
    // options as the dpi.
    dpiBox->setRange(0, 1200);
    dpiBox->setSuffix(QStringLiteral(" dpi"));
    dpiBox->setSpecialValueText(QStringLiteral("按文件"));
    settings->addWidget(dpiBox);
    settings->addSpacing(16);
    auto* paperCaption = new QLabel(QStringLiteral("纸张尺寸(文件没有分辨率时):"), this);
    settings->addWidget(paperCaption);
    paperWidthBox = new QSpinBox(this);
    paperWidthBox->setObjectName(QStringLiteral("paperWidthBox"));
    paperWidthBox->setAccessibleName(QStringLiteral("纸张宽度"));
    paperCaption->setBuddy(paperWidthBox);
    paperHeightBox = new QSpinBox(this);
    paperHeightBox->setObjectName(QStringLiteral("paperHeightBox"));
    paperHeightBox->setAccessibleName(QStringLiteral("纸张高度"));
    for (QSpinBox* box : {paperWidthBox, paperHeightBox}) {
        // 0 shows as "not given", and readScan then sends no paper size at all.
        box->setRange(0, 2000);
        box->setSuffix(QStringLiteral(" 毫米"));
        box->setSpecialValueText(QStringLiteral("未给出"));
    }
    settings->addWidget(paperWidthBox);
    settings->addWidget(new QLabel(QStringLiteral("×"), this));
    settings->addWidget(paperHeightBox);
    settings->addSpacing(16);
    readButton = new QPushButton(QStringLiteral("识  别"), this);
    readButton->setObjectName(QStringLiteral("readButton"));
    // None of these buttons becomes the dialog's default, so Enter pressed while editing a table
    // cell or spin box does not read, accept or cancel.
    readButton->setAutoDefault(false);
    settings->addWidget(readButton);
    settings->addStretch();
    layout->addLayout(settings);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    auto* scroll = new QScrollArea(splitter);
    preview = new ScanPreview(scroll);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setAccessibleName(QStringLiteral("扶正后的扫描件"));
    scroll->setAccessibleName(QStringLiteral("扶正后的扫描件"));
    scroll->setWidget(preview);
    proposalTable = new QTableWidget(0, ColumnCount, splitter);
    proposalTable->setObjectName(QStringLiteral("proposalTable"));
    proposalTable->setAccessibleName(QStringLiteral("识别出的项目"));
    proposalTable->setHorizontalHeaderLabels(
        {QStringLiteral("采用"), QStringLiteral("名称"), QStringLiteral("类型"), QStringLiteral("横向位置"),
         QStringLiteral("纵向位置"), QStringLiteral("宽度"), QStringLiteral("高度")});
    proposalTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    proposalTable->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only the name column stretches. The kind column is sized to its drop-downs in fillTable.
    proposalTable->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    splitter->addWidget(scroll);
    splitter->addWidget(proposalTable);
    // The picture gets three parts of the height for every two the table gets.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    layout->addWidget(splitter, 1);

    auto* bottom = new QHBoxLayout;
    summaryLabel = new QLabel(
        QStringLiteral("单位:0.1毫米。请核对识别出的项目，去掉不要的，改正名称、类型和位置。"), this);
    bottom->addWidget(summaryLabel, 1);
    acceptButton = new QPushButton(QStringLiteral("接  受"), this);
    acceptButton->setObjectName(QStringLiteral("acceptButton"));
    acceptButton->setEnabled(false);
    cancelButton = new QPushButton(QStringLiteral("放  弃"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    for (QPushButton* b : {acceptButton, cancelButton}) {
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    layout->addLayout(bottom);

    connect(readButton, &QPushButton::clicked, this, &ScanProposalDialog::readScan);
    connect(acceptButton, &QPushButton::clicked, this, &ScanProposalDialog::takeRows);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Any edited cell, including a toggled check box, redraws the preview. The extra signal
    // arguments are dropped because showSelection takes none.
    connect(proposalTable, &QTableWidget::itemChanged, this, &ScanProposalDialog::showSelection);
    connect(proposalTable, &QTableWidget::currentCellChanged, this, &ScanProposalDialog::showSelection);
    // setCurrentCell emits currentCellChanged, which runs showSelection, so the picked item turns
    // red.
    preview->onPicked = [this](int row) { proposalTable->setCurrentCell(row, NameColumn); };
}

// Runs the scan synchronously from the caller's point of view: a nested event loop waits for the
// worker thread, and the result is applied only after that thread has finished.
void ScanProposalDialog::readScan() {
    FormScanOptions options;
    options.dpi = dpiBox->value();
    if (paperWidthBox->value() > 0 && paperHeightBox->value() > 0)
        options.paperTenths = QSize(paperWidthBox->value() * 10, paperHeightBox->value() * 10);
    // The flag lives on this stack frame. That is sound here because the function does not return
    // until the worker thread has finished.
    std::atomic_bool cancel = false;
    options.cancel = &cancel;

    QProgressDialog progress(QStringLiteral("正在识别扫描件..."), QStringLiteral("取消"), 0, 100, this);
    progress.setWindowTitle(QStringLiteral("从扫描件识别"));
    // WindowModal blocks this dialog while it stays open. setMinimumDuration(0) with setValue(0)
    // shows it at once instead of after the usual delay.
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setValue(0);
    QPointer<QProgressDialog> shown(&progress);
    // This callback runs on the worker thread, so it only queues the update to the progress
    // dialog's thread. The QPointer skips the update once the dialog is gone.
    options.progress = [shown](int percent) {
        QMetaObject::invokeMethod(
            shown.data(),
            [shown, percent] {
                if (shown)
                    shown->setValue(std::min(percent, 99));
            },
            Qt::QueuedConnection);
    };
    // Cancel only raises the flag. The scan is expected to notice it through options.cancel, and
    // the loop still waits for the thread to end.
    connect(&progress, &QProgressDialog::canceled, this, [&cancel] { cancel = true; });

    // The work runs beside the window so that it stays painted and the cancel button answers.
    FormScanResult result;
    std::exception_ptr failure;
    const QString path = m_path;
    // Everything is captured by reference. This is valid only because loop.exec() and wait() below
    // keep these locals alive until run() returns.
    QThread* thread = QThread::create([&] {
        try {
            result = FormScanModule::scanFile(path, options);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    QEventLoop loop;
    // The queued finished signal ends the local loop. wait() then makes sure the thread has fully
    // stopped before it is deleted.
    connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec();
    thread->wait();
    delete thread;
    progress.reset();
    // A cancelled read is dropped silently, and any earlier result stays shown and acceptable.
    if (cancel)
        return;
    // A FormScanError is shown as a warning with its own message. Any other std::exception is
    // shown as an error with its what() text.
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const FormScanError& e) {
            Prompter::instance().warning(this, e.message());
        } catch (const std::exception& e) {
            Prompter::instance().error(this, QString::fromStdString(e.what()));
        }
        return;
    }
    m_result = result;
    // The box now shows the resolution actually used, so a second read uses that number rather
    // than 0, "as the file states".
    dpiBox->setValue(m_result.dpi);
    preview->setPicture(m_result.picture, m_result.dpi);
    fillTable();
    summaryLabel->setText(
        QStringLiteral("单位:0.1毫米。票据 %1×%2，扶正 %3°，找到 %4 个框、%5 个对格，建议 %6 个项目。")
            .arg(m_result.sizeTenths.width())
            .arg(m_result.sizeTenths.height())
            .arg(m_result.skewDegrees, 0, 'f', 1)
            .arg(m_result.boxes.size())
            .arg(m_result.grids.size())
            .arg(m_result.proposals.size()));
    acceptButton->setEnabled(true);
}

// Rebuilds every row from m_result.proposals. Each row starts checked and holds the proposed name,
// kind and rectangle.
void ScanProposalDialog::fillTable() {
    // The table's signals stay blocked while filling. Otherwise each setItem would emit
    // itemChanged, and showSelection would read rows whose items do not exist yet.
    const QSignalBlocker block(proposalTable);
    // Clearing to zero rows first discards the previous read's items and kind drop-downs.
    proposalTable->setRowCount(0);
    proposalTable->setRowCount(static_cast<int>(m_result.proposals.size()));
    for (int row = 0; row < m_result.proposals.size(); ++row) {
        const FormScanProposal& p = m_result.proposals.at(row);
        auto* take = new QTableWidgetItem;
        take->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        take->setCheckState(Qt::Checked);
        take->setToolTip(p.label.isEmpty() ? QStringLiteral("没有读出标签")
                                           : QStringLiteral("标签：%1").arg(p.label));
        proposalTable->setItem(row, TakeColumn, take);
        proposalTable->setItem(row, NameColumn, new QTableWidgetItem(p.item.name));
        auto* kind = new QComboBox(proposalTable);
        kind->setAccessibleName(QStringLiteral("%1的类型").arg(p.item.name));
        kind->addItems(ItemTypes::names());
        kind->setCurrentIndex(ItemTypes::index(p.item.type));
        // Connected after setCurrentIndex, so the initial choice does not trigger a redraw. Later
        // choices redraw, even though the kind is not drawn.
        connect(kind, &QComboBox::currentIndexChanged, this, &ScanProposalDialog::showSelection);
        proposalTable->setCellWidget(row, KindColumn, kind);
        const int numbers[] = {p.item.left, p.item.top, p.item.width, p.item.height};
        // The array follows the column order: LeftColumn takes numbers[0], and so on through
        // HeightColumn taking numbers[3].
        for (int c = LeftColumn; c <= HeightColumn; ++c)
            proposalTable->setItem(row, c, new QTableWidgetItem(QString::number(numbers[c - LeftColumn])));
    }
    proposalTable->resizeColumnToContents(KindColumn);
    // Called once by hand, because the signals that would have redrawn were blocked.
    showSelection();
}

// Rebuilds all shapes from the table's current texts on every change. A cell that is not an
// integer (for example "12a") counts as 0, and takeRows rejects it later.
void ScanProposalDialog::showSelection() {
    QList<ScanPreview::Shape> shapes;
    for (int row = 0; row < proposalTable->rowCount(); ++row) {
        ScanPreview::Shape s;
        const auto number = [&](int c) { return proposalTable->item(row, c)->text().toInt(); };
        s.tenths = QRect(number(LeftColumn), number(TopColumn), number(WidthColumn), number(HeightColumn));
        s.name = proposalTable->item(row, NameColumn)->text();
        s.taken = proposalTable->item(row, TakeColumn)->checkState() == Qt::Checked;
        shapes << s;
    }
    preview->setShapes(shapes, proposalTable->currentRow());
}

// Checks only the checked rows, in table order. The first empty or duplicate name, or non-integer
// or negative number, becomes the current cell and raises a warning, and the dialog stays open
// with nothing accepted.
void ScanProposalDialog::takeRows() {
    QList<TemplateItem> items;
    QStringList names;
    for (int row = 0; row < proposalTable->rowCount(); ++row) {
        if (proposalTable->item(row, TakeColumn)->checkState() != Qt::Checked)
            continue;
        TemplateItem item = m_result.proposals.at(row).item;
        item.name = proposalTable->item(row, NameColumn)->text().trimmed();
        // Names are trimmed before comparison, so "金额" and " 金额 " count as duplicates. Only
        // checked rows are compared.
        if (item.name.isEmpty() || names.contains(item.name)) {
            proposalTable->setCurrentCell(row, NameColumn);
            Prompter::instance().warning(this, item.name.isEmpty()
                                                   ? QStringLiteral("项目名称不能为空")
                                                   : QStringLiteral("项目名称重复：%1").arg(item.name));
            return;
        }
        names << item.name;
        const auto kind = static_cast<ItemType>(
            qobject_cast<QComboBox*>(proposalTable->cellWidget(row, KindColumn))->currentIndex());
        if (kind != item.type) {
            // The proposed value rules belong to the proposed kind.
            item.type = kind;
            item.relation.clear();
            item.showInput = true;
        }
        int numbers[4];
        for (int c = LeftColumn; c <= HeightColumn; ++c) {
            bool ok = false;
            numbers[c - LeftColumn] = proposalTable->item(row, c)->text().trimmed().toInt(&ok);
            // A negative number is rejected like text. Example: "-5" converts, but fails the >= 0
            // test.
            if (!ok || numbers[c - LeftColumn] < 0) {
                proposalTable->setCurrentCell(row, c);
                Prompter::instance().warning(
                    this, QStringLiteral("“%1”不是有效的整数值").arg(proposalTable->item(row, c)->text()));
                return;
            }
        }
        item.left = numbers[0];
        item.top = numbers[1];
        item.width = numbers[2];
        item.height = numbers[3];
        items << item;
    }
    // Relations follow renamed items; one to an item that was dropped would point nowhere.
    QMap<QString, QString> renamed; // proposed name -> kept name, "" when dropped
    // kept counts the checked rows in the same order they were appended to items, so
    // items.at(kept) is this row's item. If two proposals share a proposed name, the later row's
    // entry replaces the earlier one.
    for (int row = 0, kept = 0; row < proposalTable->rowCount(); ++row) {
        const bool taken = proposalTable->item(row, TakeColumn)->checkState() == Qt::Checked;
        renamed.insert(m_result.proposals.at(row).item.name, taken ? items.at(kept++).name : QString());
    }
    // Example: with 金额 renamed to 小写金额, "金额-日期" becomes "小写金额-日期". If 日期 was dropped, the whole
    // relation is cleared. Parts that name no proposal are left as they are.
    for (TemplateItem& item : items) {
        QStringList parts = item.relation.split(QLatin1Char('-'));
        bool dangling = false;
        for (QString& part : parts) {
            const auto it = renamed.constFind(part);
            if (it == renamed.constEnd())
                continue;
            dangling = dangling || it->isEmpty();
            part = *it;
        }
        item.relation = dangling ? QString() : parts.join(QLatin1Char('-'));
    }
    m_accepted = items;
    accept();
}
