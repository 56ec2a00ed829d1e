/*
 * Builds and drives the printer calibration window. The operator prints an uncalibrated sheet of
 * crosshairs on the chosen paper and measures each crosshair from the left and top edges.
 * computeOffset then turns the filled rows into a correction with PrinterCalibration::fitFrom and
 * shows it with each crosshair's residual. Only a result held in m_computed can be saved; changing
 * the printer, the paper or any measurement drops it and disables saving. After saving or
 * clearing, the label is read back from Settings so it shows what is stored.
 */
#include "printing/ui/TPrinterCalibrationForm.h"

#include "platform/ui/Prompter.h"
#include "printing/PrintJob.h"
#include "printing/PrinterCalibration.h"
#include "printing/Printing.h"
#include "printing/ui/SetUpPrintJob.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Tenths to millimetres with one decimal: 2105 gives "210.5".
QString mm(int tenths) {
    return QString::number(tenths / 10.0, 'f', 1);
}

// "123.4" in tenths of a millimetre; empty when the text is empty or no such length.
std::optional<int> tenthsOf(const QString& text) {
    bool ok = false;
    // Text "25.3" gives 253; empty text, text that is no number, a negative value or one above
    // 10000 mm gives nothing.
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || v < 0 || v > 10000)
        return std::nullopt;
    // qRound goes to the nearest tenth, so a double just below 25.3 still gives 253.
    return qRound(v * 10);
}

} // namespace

TPrinterCalibrationForm::TPrinterCalibrationForm(QWidget* parent, const QStringList& printers,
                                                 const QString& current)
    : QDialog(parent) {
    setObjectName(QStringLiteral("TPrinterCalibrationForm"));
    setWindowTitle(QStringLiteral("打印机校准"));

    printerSelector = new QComboBox(this);
    printerSelector->addItems(printers);
    // A current printer that is not in the list leaves the first entry selected.
    if (printers.contains(current))
        printerSelector->setCurrentText(current);
    savedOffsetLabel = new QLabel(this);

    paperWidthBox = new QSpinBox(this);
    paperLengthBox = new QSpinBox(this);
    for (QSpinBox* box : {paperWidthBox, paperLengthBox}) {
        // The spin boxes hold whole millimetres from 100 to 1000; crosshairs() multiplies them by
        // 10 to get tenths.
        box->setRange(100, 1000);
        box->setSuffix(QStringLiteral(" 毫米"));
    }
    paperWidthBox->setValue(PrinterCalibration::kA4Width / 10);
    paperLengthBox->setValue(PrinterCalibration::kA4Length / 10);
    printSheetButton = new QPushButton(QStringLiteral("打印校准页"), this);

    auto* top = new QFormLayout;
    top->addRow(QStringLiteral("打印机："), printerSelector);
    top->addRow(QStringLiteral("当前校准："), savedOffsetLabel);
    auto* paper = new QHBoxLayout;
    paper->addWidget(new QLabel(QStringLiteral("宽"), this));
    paper->addWidget(paperWidthBox);
    paper->addWidget(new QLabel(QStringLiteral("长"), this));
    paper->addWidget(paperLengthBox);
    paper->addWidget(printSheetButton);
    sheetStatusLabel = new QLabel(this);
    sheetStatusLabel->setObjectName(QStringLiteral("sheetStatusLabel"));
    sheetStatusLabel->setAccessibleName(QStringLiteral("校准页打印状态"));
    paper->addWidget(sheetStatusLabel);
    paper->addStretch();
    top->addRow(QStringLiteral("校准页纸张："), paper);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("十字（应在的位置，毫米）"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("量得 距左边缘"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("量得 距上边缘"), this), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("拟合后相差（0.1 毫米）"), this), 0, 3);
    // The number of measurement rows is fixed once, from the A4 sheet, and does not change when
    // other paper is chosen later.
    const int count = int(
        PrinterCalibration::crosshairs(PrinterCalibration::kA4Width, PrinterCalibration::kA4Length).size());
    auto* validator =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,4}(\\.\\d?)?")), this);
    for (int i = 0; i < count; ++i) {
        auto* label = new QLabel(this);
        auto* x = new QLineEdit(this);
        auto* y = new QLineEdit(this);
        for (QLineEdit* e : {x, y}) {
            e->setValidator(validator);
            e->setPlaceholderText(QStringLiteral("未量"));
            // textEdited fires only on the operator's typing, and any change makes the shown
            // correction stale, so it is dropped and saving disabled.
            connect(e, &QLineEdit::textEdited, this, [this] { forgetComputed(); });
        }
        x->setObjectName(QStringLiteral("measuredX%1").arg(i + 1));
        y->setObjectName(QStringLiteral("measuredY%1").arg(i + 1));
        x->setAccessibleName(QStringLiteral("十字%1 量得距左边缘（毫米）").arg(i + 1));
        y->setAccessibleName(QStringLiteral("十字%1 量得距上边缘（毫米）").arg(i + 1));
        grid->addWidget(label, i + 1, 0);
        grid->addWidget(x, i + 1, 1);
        grid->addWidget(y, i + 1, 2);
        auto* residual = new QLabel(this);
        residual->setObjectName(QStringLiteral("residual%1").arg(i + 1));
        residual->setAccessibleName(QStringLiteral("十字%1 拟合后相差").arg(i + 1));
        grid->addWidget(residual, i + 1, 3);
        residualLabels << residual;
        m_crosshairLabels << label;
        measuredXEdits << x;
        measuredYEdits << y;
    }

    computeButton = new QPushButton(QStringLiteral("计算偏移"), this);
    computedOffsetLabel = new QLabel(this);
    computedOffsetLabel->setObjectName(QStringLiteral("computedOffsetLabel"));
    saveButton = new QPushButton(QStringLiteral("保存校准"), this);
    saveButton->setEnabled(false);
    clearButton = new QPushButton(QStringLiteral("清除校准"), this);
    closeButton = new QPushButton(QStringLiteral("关闭"), this);
    for (QPushButton* b : {printSheetButton, computeButton, saveButton, clearButton, closeButton})
        b->setAutoDefault(false);
    // Enter computes from what was measured; saving stays a click or Tab and Space away.
    computeButton->setDefault(true);
    printerSelector->setAccessibleName(QStringLiteral("打印机"));
    savedOffsetLabel->setAccessibleName(QStringLiteral("当前校准"));
    paperWidthBox->setAccessibleName(QStringLiteral("校准页纸张宽（毫米）"));
    paperLengthBox->setAccessibleName(QStringLiteral("校准页纸张长（毫米）"));
    computedOffsetLabel->setAccessibleName(QStringLiteral("计算出的偏移"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(computeButton);
    buttons->addWidget(computedOffsetLabel, 1);
    buttons->addWidget(saveButton);
    buttons->addWidget(clearButton);
    buttons->addWidget(closeButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(new QLabel(QStringLiteral("先打印校准页（不做任何校准），再用直尺从纸张的左边缘和上边缘"
                                                "量出每个十字中心的位置，填入下表。没量的十字可以空着。"),
                                 this));
    layout->addLayout(grid);
    auto* rule = new QLabel(PrinterCalibration::fitRule(), this);
    rule->setObjectName(QStringLiteral("fitRuleLabel"));
    rule->setWordWrap(true);
    layout->addWidget(rule);
    layout->addLayout(buttons);

    connect(printerSelector, &QComboBox::currentTextChanged, this, [this] {
        showSavedOffset();
        // A result computed for one printer must not be saved under another.
        forgetComputed();
    });
    // Relabelling also drops the computed result, because the crosshairs' intended positions
    // depend on the paper.
    connect(paperWidthBox, &QSpinBox::valueChanged, this, [this] { relabelCrosshairs(); });
    connect(paperLengthBox, &QSpinBox::valueChanged, this, [this] { relabelCrosshairs(); });
    connect(printSheetButton, &QPushButton::clicked, this, &TPrinterCalibrationForm::printSheet);
    connect(computeButton, &QPushButton::clicked, this, &TPrinterCalibrationForm::computeOffset);
    connect(saveButton, &QPushButton::clicked, this, &TPrinterCalibrationForm::saveOffset);
    connect(clearButton, &QPushButton::clicked, this, &TPrinterCalibrationForm::clearOffset);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    // Called last, once every label and edit exists, to fill in the saved calibration and the
    // crosshair labels for the starting printer and paper.
    showSavedOffset();
    relabelCrosshairs();
}

QString TPrinterCalibrationForm::printer() const {
    return printerSelector->currentText();
}

QList<QPoint> TPrinterCalibrationForm::crosshairs() const {
    return PrinterCalibration::crosshairs(paperWidthBox->value() * 10, paperLengthBox->value() * 10);
}

void TPrinterCalibrationForm::showSavedOffset() {
    const Settings::PrinterOffset saved = Settings::printerOffset(printer());
    // An offset equal to a default-constructed one counts as not calibrated.
    savedOffsetLabel->setText(saved == Settings::PrinterOffset{} ? QStringLiteral("未校准")
                                                                 : PrinterCalibration::describe(saved));
}

void TPrinterCalibrationForm::relabelCrosshairs() {
    const QList<QPoint> marks = crosshairs();
    // Stops at the shorter of the rows and the current paper's crosshairs, so rows without a mark
    // keep their old text.
    for (int i = 0; i < m_crosshairLabels.size() && i < marks.size(); ++i)
        m_crosshairLabels[i]->setText(
            QStringLiteral("十字 %1：(%2, %3)").arg(i + 1).arg(mm(marks[i].x()), mm(marks[i].y())));
    forgetComputed();
}

void TPrinterCalibrationForm::forgetComputed() {
    // Clearing m_computed is what keeps saveOffset from writing a stale result.
    m_computed.reset();
    computedOffsetLabel->clear();
    for (QLabel* r : std::as_const(residualLabels))
        r->clear();
    saveButton->setEnabled(false);
}

void TPrinterCalibrationForm::printSheet() {
    // Offsets, scale and rotation keep their defaults (0, 1 and 0), so the sheet itself prints
    // without calibration, as the measurement needs.
    PrintJobSetup setup;
    setup.printerName = printer();
    setup.title = QStringLiteral("打印机校准页：") + printer();
    setup.paperWidthTenths = paperWidthBox->value() * 10;
    setup.paperLengthTenths = paperLengthBox->value() * 10;
    sheetStatusLabel->clear();
    // The queue is asked first, so a refusing or paused queue is dealt with before any job is
    // begun.
    if (!ConfirmPrinterQueue(this, setup.printerName, QStringLiteral("校准页")))
        return;
    QString error;
    std::unique_ptr<PrintTarget> target = Printing::instance().begin(setup, &error);
    if (!target) {
        Prompter::instance().error(this, QStringLiteral("无法打印校准页：") + error);
        return;
    }
    {
        QPainter painter;
        // Returning here destroys the target without submit, so nothing reaches the printer.
        if (!painter.begin(target->device())) {
            Prompter::instance().error(this, QStringLiteral("打印机无法开始打印，校准页未打印。"));
            return;
        }
        PrinterCalibration::paintSheet(painter, target->dpiX(), target->dpiY(), setup.paperWidthTenths,
                                       setup.paperLengthTenths, printer());
        // The painter ends inside this block, before submit, because the pages are complete only
        // once it has ended.
        painter.end();
    }
    const int job = target->submit(&error);
    // Zero means refused or unreachable; the status line and JobRefusal tell the operator, using
    // the system's reason.
    if (job <= 0) {
        sheetStatusLabel->setText(QStringLiteral("校准页没有打印。"));
        Prompter::instance().error(this, JobRefusal(setup.printerName, error, QStringLiteral("校准页")));
        return;
    }
    sheetStatusLabel->setText(
        QStringLiteral("校准页已交给打印机“%1”（打印任务 %2）。").arg(setup.printerName).arg(job));
}

void TPrinterCalibrationForm::computeOffset() {
    QList<std::optional<QPoint>> measured;
    for (int i = 0; i < measuredXEdits.size(); ++i) {
        const QString xt = measuredXEdits[i]->text().trimmed();
        const QString yt = measuredYEdits[i]->text().trimmed();
        // Both fields empty means the crosshair was not measured; it still takes its place in the
        // list, so entries line up with crosshairs() by index.
        if (xt.isEmpty() && yt.isEmpty()) {
            measured << std::nullopt;
            continue;
        }
        const std::optional<int> x = tenthsOf(xt);
        const std::optional<int> y = tenthsOf(yt);
        // One field alone, such as x "25.3" with y empty, or an unreadable value stops the
        // computation with a warning naming the row.
        if (!x || !y) {
            Prompter::instance().warning(
                this, QStringLiteral("请填入十字 %1 距左边缘和距上边缘的两个位置。").arg(i + 1));
            return;
        }
        measured << QPoint(*x, *y);
    }
    QString why;
    const std::optional<PrinterCalibration::CalibrationFit> fit =
        PrinterCalibration::fitFrom(crosshairs(), measured, &why);
    // The old result is dropped before the new one is shown, and also when the fit fails.
    forgetComputed();
    if (!fit) {
        Prompter::instance().warning(this, why);
        return;
    }
    m_computed = fit->correction;
    // Only crosshairs the fit gives a residual get text; the others stay blank after
    // forgetComputed.
    for (int i = 0; i < residualLabels.size() && i < fit->residuals.size(); ++i)
        if (const std::optional<QPointF>& r = fit->residuals.at(i))
            residualLabels[i]->setText(
                QStringLiteral("%1, %2").arg(r->x(), 0, 'f', 1).arg(r->y(), 0, 'f', 1));
    // A correction equal to the default one means the printer needs none; otherwise offsetOnly
    // tells whether only the offset is corrected or scale and rotation too.
    const bool none = *m_computed == Settings::PrinterOffset{};
    computedOffsetLabel->setText(
        PrinterCalibration::describe(*m_computed) +
        QStringLiteral("（%1）").arg(
            none ? QStringLiteral("无需校准")
            : fit->offsetOnly
                ? CalibrationMark(m_computed->x, m_computed->y) + QStringLiteral("，只改正偏移")
                : CalibrationMark(m_computed->x, m_computed->y) + QStringLiteral("，改正比例和旋转")));
    // Saving is offered even for a no-correction result, which then replaces an earlier
    // calibration.
    saveButton->setEnabled(true);
}

void TPrinterCalibrationForm::saveOffset() {
    // The save button is disabled without a result, so this only stops a call made some other way.
    if (!m_computed)
        return;
    bool written = false;
    // When guarded returns false nothing more is done; otherwise written says whether the settings
    // were stored.
    if (!guarded(this, [&] { written = PrinterCalibration::save(printer(), *m_computed); }))
        return;
    if (!written) {
        Prompter::instance().error(this, QStringLiteral("无法保存打印机校准：设置文件不能写入。"));
        return;
    }
    // Disabled after success so the same result is not saved twice; a new computation enables it
    // again.
    saveButton->setEnabled(false);
    showSavedOffset();
}

void TPrinterCalibrationForm::clearOffset() {
    // A printer with nothing saved is left alone without asking.
    if (Settings::printerOffset(printer()) == Settings::PrinterOffset{})
        return;
    if (!Prompter::instance().question(this, QStringLiteral("清除打印机“%1”的校准吗？").arg(printer())))
        return;
    bool written = false;
    // Saving a default offset is how the calibration is cleared; the error shows only when guarded
    // went through and the write failed.
    if (guarded(this, [&] { written = PrinterCalibration::save(printer(), {}); }) && !written)
        Prompter::instance().error(this, QStringLiteral("无法保存打印机校准：设置文件不能写入。"));
    // Refreshes the label once the operator has agreed, whether or not the write succeeded, so it
    // shows whatever is stored now.
    showSavedOffset();
}
