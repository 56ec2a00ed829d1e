/*
 * A dialog with two kinds of settings, each saved its own way. The "confirm after printing"
 * checkbox is written only when 确 定 is pressed, through AuditLog::changeSetting. The approval
 * group holds one rule per bill: a selector over every bill in the store, an enabled box, and one
 * limit per currency. Changing the selection shows that bill's stored rule. The rule is saved by
 * its own button, after a supervisor password check on a local database or the role limit on a
 * shared one. `createApprovalGroup` fills m_bills before wiring the selector, because the
 * selector's index is used as an index into m_bills.
 */
#include "app/ui/TSystemSettingsForm.h"

#include "issuing/Approval.h"
#include "issuing/CurrencyTable.h"
#include "issuing/SupervisorPassword.h"
#include "platform/Settings.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/RoleLimit.h"
#include "platform/ui/TStringInputForm.h"
#include "store/AuditLog.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Roles.h"
#include "store/StoreError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TSystemSettingsForm::TSystemSettingsForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TSystemSettingsForm"));
    setWindowTitle(QStringLiteral("系统设置"));
    auto* layout = new QVBoxLayout(this);
    confirmPrintBox = new QCheckBox(QStringLiteral("打印后确认票据是否已正确打印"), this);
    confirmPrintBox->setChecked(Settings::confirmAfterPrint());
    auto* hint = new QLabel(QStringLiteral("选中后，每次打印完成时询问“票据是否已正确打印？”，\n"
                                           "回答“否”时不保存打印记录，自动编号也不增加。"),
                            this);
    hint->setEnabled(false);
    confirmPrintBox->setAccessibleDescription(hint->text());
    layout->addWidget(confirmPrintBox);
    layout->addWidget(hint);
    createApprovalGroup();
    layout->addWidget(approvalGroup);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确 定"), this);
    auto* cancel = new QPushButton(QStringLiteral("取 消"), this);
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] {
        saveSettings();
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSystemSettingsForm::saveSettings() {
    // An unchanged setting returns early, so no audit entry is written. `changeSetting` gets one
    // lambda that writes the new value and one that writes the old value back. The error below is
    // shown only when `guarded` completed but the write reported false.
    const bool on = confirmPrintBox->isChecked();
    if (Settings::confirmAfterPrint() == on)
        return;
    bool written = false;
    const bool logged = guarded(this, [&] {
        written = AuditLog::changeSetting(
            QStringLiteral("系统设置：打印后确认"),
            on ? QStringLiteral("不确认 → 确认") : QStringLiteral("确认 → 不确认"),
            [&] { return Settings::setConfirmAfterPrint(on); }, [&] { Settings::setConfirmAfterPrint(!on); });
    });
    if (logged && !written)
        Prompter::instance().error(this, QStringLiteral("设置无法保存：%1").arg(Settings::file()));
}

void TSystemSettingsForm::createApprovalGroup() {
    approvalGroup = new QGroupBox(QStringLiteral("审核"), this);
    auto* layout = new QVBoxLayout(approvalGroup);
    approvalBillSelector = new QComboBox(approvalGroup);
    approvalBox = new QCheckBox(QStringLiteral("超过限额的票据须另一人审核后才能打印"), approvalGroup);
    // The table has one row per currency. The name column is only enabled, so only the limit
    // column can be edited.
    limitTable = new QTableWidget(CurrencyTable::Count, 2, approvalGroup);
    limitTable->setAccessibleName(QStringLiteral("各币种审核限额"));
    limitTable->setHorizontalHeaderLabels({QStringLiteral("币种"), QStringLiteral("限额")});
    limitTable->verticalHeader()->hide();
    limitTable->horizontalHeader()->setStretchLastSection(true);
    for (int c = 0; c < CurrencyTable::Count; ++c) {
        auto* name = new QTableWidgetItem(CurrencyTable::name(c));
        name->setFlags(Qt::ItemIsEnabled);
        limitTable->setItem(c, 0, name);
        auto* limit = new QTableWidgetItem;
        limit->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        limitTable->setItem(c, 1, limit);
    }
    auto* hint =
        new QLabel(QStringLiteral("金额不超过限额的照常打印；限额空着的币种每张都须审核。"), approvalGroup);
    hint->setEnabled(false);
    saveApprovalButton = new QPushButton(QStringLiteral("保存审核设置"), approvalGroup);
    passwordButton = new QPushButton(QStringLiteral("设置主管口令"), approvalGroup);
    // On a shared database, the password button is hidden; the approval button is limited by the
    // user's role instead.
    passwordButton->setVisible(!Database::isShared());
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(passwordButton);
    buttons->addWidget(saveApprovalButton);
    layout->addWidget(approvalBillSelector);
    layout->addWidget(approvalBox);
    layout->addWidget(limitTable);
    layout->addWidget(hint);
    layout->addLayout(buttons);
    // The bills are read through a BillStore of the form's own. The selector's entries are added
    // in m_bills order, and both save and show depend on that.
    guarded(this, [this] {
        BillStore store;
        store.reloadTypeNames();
        m_bills = store.allBillEntries();
        for (const MainItemFlag& e : std::as_const(m_bills))
            approvalBillSelector->addItem(store.typeNames().value(e.typeIndex) + QLatin1Char('/') +
                                          e.billName);
    });
    connect(approvalBillSelector, &QComboBox::currentIndexChanged, this,
            &TSystemSettingsForm::showApprovalRule);
    connect(saveApprovalButton, &QPushButton::clicked, this, &TSystemSettingsForm::saveApprovalRule);
    connect(passwordButton, &QPushButton::clicked, this, &TSystemSettingsForm::setSupervisorPassword);
    limitByRole(saveApprovalButton, Roles::whyNot(Roles::Right::Settings));
    // With no bill, there is no rule to save, so the save button is disabled with a reason.
    if (m_bills.isEmpty()) {
        saveApprovalButton->setEnabled(false);
        saveApprovalButton->setToolTip(QStringLiteral("还没有票据"));
    }
    // Called once by hand, because the first `addItem` changed the index before the signal was
    // connected.
    showApprovalRule();
}

void TSystemSettingsForm::showApprovalRule() {
    // An empty selector has index -1, so nothing is shown.
    const int index = approvalBillSelector->currentIndex();
    if (index < 0 || index >= m_bills.size())
        return;
    guarded(this, [&] {
        const Approval::Rule rule = Approval::ruleOf(m_bills.at(index).historyTable);
        approvalBox->setChecked(rule.enabled);
        for (int c = 0; c < CurrencyTable::Count; ++c)
            limitTable->item(c, 1)->setText(rule.limits.value(c));
    });
}

bool TSystemSettingsForm::supervisorConfirmed() {
    // On a shared database, no password is asked; the role limit set in `createApprovalGroup`
    // applies instead.
    if (Database::isShared())
        return true;
    if (!SupervisorPassword::isSet()) {
        Prompter::instance().error(this, QStringLiteral("审核设置须由主管确认：请先设置主管口令。"));
        return false;
    }
    const std::optional<QString> password =
        TStringInputForm::ask(this, QStringLiteral("审核设置"), QStringLiteral("主管口令："), QString(),
                              TStringInputForm::Text::Password);
    // A cancelled password prompt counts as not confirmed, without any message.
    if (!password)
        return false;
    if (!SupervisorPassword::matches(*password)) {
        Prompter::instance().error(this, QStringLiteral("主管口令不对，审核设置没有保存。"));
        return false;
    }
    return true;
}

void TSystemSettingsForm::saveApprovalRule() {
    const int index = approvalBillSelector->currentIndex();
    if (index < 0 || index >= m_bills.size())
        return;
    Approval::Rule rule;
    rule.enabled = approvalBox->isChecked();
    // Blank limits are left out of the rule. Per the hint, every bill in a currency without a
    // limit then needs approval.
    for (int c = 0; c < CurrencyTable::Count; ++c) {
        const QString limit = limitTable->item(c, 1)->text().trimmed();
        if (!limit.isEmpty())
            rule.limits.insert(c, limit);
    }
    // The rule is built before the password is asked. Nothing is written unless the supervisor
    // confirms.
    if (!supervisorConfirmed())
        return;
    const MainItemFlag entry = m_bills.at(index);
    // After a successful save, the rule is read back, so the form shows what was stored.
    if (guarded(this,
                [&] { Approval::setRule(entry.historyTable, approvalBillSelector->currentText(), rule); }))
        showApprovalRule();
}

void TSystemSettingsForm::setSupervisorPassword() {
    guarded(this, [this] {
        QString current;
        // The old password is asked only when one is already set; otherwise `current` stays an
        // empty QString. The new password must be typed twice and match. Any cancel stops without
        // a change.
        if (SupervisorPassword::isSet()) {
            const std::optional<QString> old =
                TStringInputForm::ask(this, QStringLiteral("设置主管口令"), QStringLiteral("原主管口令："),
                                      QString(), TStringInputForm::Text::Password);
            if (!old)
                return;
            current = *old;
        }
        const std::optional<QString> fresh = TStringInputForm::ask(
            this, QStringLiteral("设置主管口令"), QStringLiteral("新主管口令（至少 6 个字符）："), QString(),
            TStringInputForm::Text::Password);
        if (!fresh)
            return;
        const std::optional<QString> again = TStringInputForm::ask(
            this, QStringLiteral("设置主管口令"), QStringLiteral("再输入一次新主管口令："), QString(),
            TStringInputForm::Text::Password);
        if (!again)
            return;
        if (*again != *fresh) {
            Prompter::instance().error(this, QStringLiteral("两次输入的主管口令不同，没有设置。"));
            return;
        }
        SupervisorPassword::set(current, *fresh);
        Prompter::instance().notice(this, QStringLiteral("主管口令已设置。"));
    });
}
