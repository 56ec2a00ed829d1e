/*
 * Shows, and lets the operator change, the blank leaf (paper serial) the next print takes, for a
 * bill whose history table has leaf books. LeafChoice keeps an optional wanted leaf beside the
 * book's next unused one. refresh re-reads the books, drops a wanted leaf that is no longer
 * unused, updates the labels and emits changed. TChooseLeafForm lists the available leaves and
 * shows which ones printing on the chosen leaf would mark as skipped. chooseOtherLeaf stores the
 * choice as the wanted leaf unless it is the next unused one anyway.
 */
#include "issuing/ui/LeafChoice.h"

#include "issuing/DayCheckReport.h"
#include "platform/ui/Prompter.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// More leaves than an operator scrolls through; the printer holds one of the first ones.
constexpr int kLeavesOffered = 500;
} // namespace

LeafChoice::LeafChoice(QWidget* parent) : QWidget(parent) {
    leafLabel = new QLabel(this);
    leafLabel->setObjectName(QStringLiteral("leafLabel"));
    otherLeafButton = new QPushButton(QStringLiteral("换纸号…"), this);
    otherLeafButton->setAccessibleName(QStringLiteral("换纸号"));
    otherLeafButton->setToolTip(QStringLiteral("打印机里放的是另一张票据纸时，选择它的纸号"));
    otherLeafButton->setAutoDefault(false);
    reminderLabel = new QLabel(this);
    reminderLabel->setObjectName(QStringLiteral("leafReminderLabel"));
    reminderLabel->setStyleSheet(QStringLiteral("color: red"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(leafLabel);
    row->addWidget(otherLeafButton);
    row->addWidget(reminderLabel);
    row->addStretch();
    connect(otherLeafButton, &QPushButton::clicked, this, &LeafChoice::chooseOtherLeaf);
    // The row stays hidden until refresh finds leaf books for the bill.
    hide();
}

void LeafChoice::setBill(const QString& historyTable) {
    m_historyTable = historyTable;
    // A new bill forgets the leaf wanted for the previous one.
    m_wanted.clear();
    refresh();
}

void LeafChoice::refresh() {
    bool books = false;
    guarded(this, [&] {
        books = !m_historyTable.isEmpty() && BlankLeaves::hasBooks(m_historyTable);
        if (!books)
            return;
        if (!m_wanted.isEmpty()) {
            const std::optional<BlankLeaves::Leaf> wanted = BlankLeaves::leafOf(m_historyTable, m_wanted);
            // A wanted leaf that is missing or no longer unused is dropped, so the label falls
            // back to the next unused leaf.
            if (!wanted || wanted->state != BlankLeaves::unused())
                m_wanted.clear();
        }
        const std::optional<BlankLeaves::Leaf> next = BlankLeaves::nextUnused(m_historyTable);
        // With no wanted leaf and next serial A0012 the label reads 本张纸号：A0012; with neither, it
        // shows the red used-up text.
        const QString leaf = !m_wanted.isEmpty() ? m_wanted : next ? next->serial : QString();
        leafLabel->setText(leaf.isEmpty() ? QStringLiteral("本张纸号：无（票据本已用完）")
                                          : QStringLiteral("本张纸号：") + leaf);
        leafLabel->setStyleSheet(leaf.isEmpty() ? QStringLiteral("color: red") : QString());
        // Changing the leaf needs at least one unused leaf in the books.
        otherLeafButton->setEnabled(next.has_value());
        reminderLabel->setText(BlankLeaves::lowStockReminder(m_historyTable));
    });
    // books stays false if the lookup did not finish, which hides the row; changed is emitted on
    // every refresh.
    setVisible(books);
    emit changed();
}

// With count 3, wanted leaf 5, available leaves 3 to 7 and passedOver giving 3 and 4, the result
// is 5, 6, 7: the wanted leaf first, then available leaves that are neither wanted nor passed
// over.
QStringList LeafChoice::comingLeaves(int count) const {
    QStringList coming;
    if (m_historyTable.isEmpty() || count <= 0)
        return coming;
    QStringList passed;
    if (!m_wanted.isEmpty()) {
        coming << m_wanted;
        for (const BlankLeaves::Leaf& l : BlankLeaves::passedOver(m_historyTable, m_wanted))
            passed << l.serial;
    }
    for (const BlankLeaves::Leaf& l : BlankLeaves::available(m_historyTable)) {
        if (coming.size() >= count)
            break;
        if (l.serial != m_wanted && !passed.contains(l.serial))
            coming << l.serial;
    }
    return coming;
}

void LeafChoice::chooseOtherLeaf() {
    TChooseLeafForm form(this, m_historyTable, m_wanted);
    if (form.exec() != QDialog::Accepted)
        return;
    const QString chosen = form.chosenLeaf();
    bool next = false;
    guarded(this, [&] {
        const std::optional<BlankLeaves::Leaf> first = BlankLeaves::nextUnused(m_historyTable);
        next = first && first->serial == chosen;
    });
    // Choosing the next unused leaf stores an empty wanted leaf, so the label keeps following the
    // book as leaves are used.
    m_wanted = next ? QString() : chosen;
    refresh();
}

TChooseLeafForm::TChooseLeafForm(QWidget* parent, const QString& historyTable, const QString& current)
    : QDialog(parent), m_historyTable(historyTable) {
    setObjectName(QStringLiteral("TChooseLeafForm"));
    setWindowTitle(QStringLiteral("换纸号"));
    leafSelector = new QComboBox(this);
    leafSelector->setAccessibleName(QStringLiteral("纸号"));
    guarded(this, [&] {
        const QList<BlankLeaves::Leaf> leaves = BlankLeaves::available(historyTable);
        // At most kLeavesOffered (500) leaves are listed, in the order available returns them.
        for (int i = 0; i < leaves.size() && i < kLeavesOffered; ++i)
            leafSelector->addItem(leaves.at(i).serial);
    });
    // The current leaf is preselected only when it is in the list; otherwise the first entry stays
    // selected.
    if (!current.isEmpty() && leafSelector->findText(current) >= 0)
        leafSelector->setCurrentIndex(leafSelector->findText(current));
    skippedLabel = new QLabel(this);
    skippedLabel->setWordWrap(true);
    skippedLabel->setMinimumHeight(3 * skippedLabel->fontMetrics().height());
    okButton = new QPushButton(QStringLiteral("确定"), this);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    okButton->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("打印机里放的票据纸的纸号："), this));
    layout->addWidget(leafSelector);
    layout->addWidget(skippedLabel);
    layout->addLayout(buttons);
    connect(leafSelector, &QComboBox::currentIndexChanged, this, &TChooseLeafForm::showSkipped);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    showSkipped();
    // The dialog is at least 460 pixels wide so the skipped-leaf text has room.
    resize(std::max(width(), 460), height());
}

QString TChooseLeafForm::chosenLeaf() const {
    return leafSelector->currentText();
}

void TChooseLeafForm::showSkipped() {
    guarded(this, [this] {
        const QList<BlankLeaves::Leaf> passed = BlankLeaves::passedOver(m_historyTable, chosenLeaf());
        // The text turns red whenever choosing this leaf would mark earlier leaves as skipped.
        skippedLabel->setStyleSheet(passed.isEmpty() ? QString() : QStringLiteral("color: red"));
        if (passed.isEmpty()) {
            skippedLabel->setText(QStringLiteral("没有票据纸被跳过。"));
            return;
        }
        skippedLabel->setText(
            QStringLiteral("打印时纸号 %1（共 %2 张）将记为“跳过”，原因：打印时放入的是纸号 %3。")
                .arg(SerialRuns(passed))
                .arg(passed.size())
                .arg(chosenLeaf()));
    });
}
