/*
 * The waiting approval requests are listed in a table, and the selected one can be approved or
 * sent back. listRequests reloads m_requests and the table from Approval in the same order, and
 * chosen maps the current row back to its request. Each action reruns listRequests afterwards.
 * Approving first checks that the pre-bill still holds the submitted values, and only then asks
 * who approves.
 */
#include "query/ui/TApprovalForm.h"

#include "issuing/BatchPrint.h"
#include "issuing/CurrencyTable.h"
#include "issuing/SupervisorPassword.h"
#include "platform/ui/Prompter.h"
#include "platform/ui/RoleLimit.h"
#include "platform/ui/TStringInputForm.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Roles.h"
#include "store/StoreError.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TApprovalForm::TApprovalForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TApprovalForm"));
    setWindowTitle(QStringLiteral("审核"));
    auto* layout = new QVBoxLayout(this);
    requestList = new QTableWidget(this);
    requestList->setColumnCount(7);
    requestList->setHorizontalHeaderLabels(
        {QStringLiteral("审核号"), QStringLiteral("票据"), QStringLiteral("币种"), QStringLiteral("金额"),
         QStringLiteral("制单人"), QStringLiteral("制单时间"), QStringLiteral("内容")});
    requestList->setSelectionBehavior(QAbstractItemView::SelectRows);
    requestList->setSelectionMode(QAbstractItemView::SingleSelection);
    requestList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    requestList->setAccessibleName(QStringLiteral("待审核的预开票"));
    requestList->setTabKeyNavigation(false);
    requestList->verticalHeader()->hide();
    requestList->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(requestList, 1);
    approveButton = new QPushButton(QStringLiteral("通 过"), this);
    sendBackButton = new QPushButton(QStringLiteral("退 回"), this);
    closeButton = new QPushButton(QStringLiteral("关 闭"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {approveButton, sendBackButton, closeButton})
        buttons->addWidget(b);
    layout->addLayout(buttons);
    // Enter approves the chosen request, after the supervisor's password where one is asked.
    approveButton->setDefault(true);
    resize(760, 360);
    connect(approveButton, &QPushButton::clicked, this, &TApprovalForm::approveChosen);
    connect(sendBackButton, &QPushButton::clicked, this, &TApprovalForm::sendBackChosen);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    for (QPushButton* b : {approveButton, sendBackButton})
        limitByRole(b, Roles::whyNot(Roles::Right::Approve));
    listRequests();
}

void TApprovalForm::listRequests() {
    guarded(this, [this] {
        m_requests = Approval::requests(Approval::waiting());
        requestList->setRowCount(int(m_requests.size()));
        for (int row = 0; row < m_requests.size(); ++row) {
            const Approval::Request& r = m_requests.at(row);
            QString values = r.values;
            // Line breaks show as "；" in the cell, while that cell's tooltip keeps the original
            // text with its breaks.
            values.replace(QLatin1Char('\n'), QStringLiteral("；"));
            const QStringList cells{QString::number(r.id),
                                    r.bill,
                                    CurrencyTable::name(r.currency),
                                    r.amount,
                                    r.maker,
                                    r.made,
                                    values};
            for (int c = 0; c < cells.size(); ++c) {
                auto* item = new QTableWidgetItem(cells.at(c));
                // Only the content column gets the unchanged values as its tooltip; every other
                // cell repeats its own text.
                item->setToolTip(c == 6 ? r.values : cells.at(c));
                if (c == 3)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                requestList->setItem(row, c, item);
            }
        }
        requestList->resizeColumnsToContents();
        // The first row is selected so that Enter at once has a request to approve.
        if (!m_requests.isEmpty())
            requestList->selectRow(0);
    });
}

const Approval::Request* TApprovalForm::chosen() const {
    const int row = requestList->currentRow();
    // With no current row, or a row past the list, the result is nullptr, and both actions then do
    // nothing.
    return row >= 0 && row < m_requests.size() ? &m_requests.at(row) : nullptr;
}

std::optional<QString> TApprovalForm::approver() {
    // On a shared store no password is asked; the current person is taken as the approver.
    if (Database::isShared())
        return Approval::currentPerson();
    if (!SupervisorPassword::isSet()) {
        Prompter::instance().error(this,
                                   QStringLiteral("还没有设置主管口令：请先在 信息管理 → 系统设置 中设置。"));
        return std::nullopt;
    }
    const std::optional<QString> password =
        TStringInputForm::ask(this, QStringLiteral("审核"), QStringLiteral("主管口令："), QString(),
                              TStringInputForm::Text::Password);
    if (!password)
        return std::nullopt;
    if (!SupervisorPassword::matches(*password)) {
        Prompter::instance().error(this, QStringLiteral("主管口令不对。"));
        return std::nullopt;
    }
    // Password approvals are recorded under this fixed name.
    return QStringLiteral("主管");
}

void TApprovalForm::approveChosen() {
    const Approval::Request* r = chosen();
    if (!r)
        return;
    // A copy is kept, so the request no longer depends on m_requests, which listRequests replaces.
    const Approval::Request request = *r;
    guarded(this, [&] {
        // The pre-bill as it stands now must still hold the submitted values.
        BillStore store;
        std::optional<MainItemFlag> entry;
        // If several entries share the request's history table, the last one found is used.
        for (const MainItemFlag& e : store.allBillEntries())
            if (e.historyTable == request.historyTable)
                entry = e;
        if (!entry)
            throw StoreError(QStringLiteral("票据 %1 已不存在").arg(request.bill));
        const FilledBill blank = BatchBill::load(*entry, 96).blank;
        // A result of 0 means that no pre-bill now matches the request.
        const int number = Approval::preBillOf(*entry, blank, request);
        if (number == 0)
            throw StoreError(
                QStringLiteral("第 %1 号审核申请的预开票已被改过或删除，不能审核").arg(request.id));
        // The approver is asked only after the checks, so a stale request fails without a password
        // being asked.
        const std::optional<QString> who = approver();
        if (!who)
            return;
        const std::optional<PreBill> preBill = PreBillTable(entry->preBillTable).find(number);
        Approval::approve(request.id, *who, Approval::withPreBill(blank, *preBill), request.currency);
        Prompter::instance().notice(
            this, QStringLiteral("已审核通过：%1 %2 %3（预开票第 %4 张）。制单人调出这张预开票即可打印。")
                      .arg(request.bill, CurrencyTable::name(request.currency), request.amount)
                      .arg(number));
    });
    // The list is refreshed after success, failure or cancel alike.
    listRequests();
}

void TApprovalForm::sendBackChosen() {
    const Approval::Request* r = chosen();
    if (!r)
        return;
    // Only the id is kept before the reason dialog runs.
    const qint64 id = r->id;
    const std::optional<QString> reason = TStringInputForm::ask(
        this, QStringLiteral("退回"), QStringLiteral("退回原因："), QString(), TStringInputForm::Text::Free);
    if (!reason)
        return;
    // Here the reason is asked before the approver, and no check of the pre-bill is made.
    guarded(this, [&] {
        const std::optional<QString> who = approver();
        if (who)
            Approval::sendBack(id, *who, *reason);
    });
    // The list is refreshed even when the approver was refused.
    listRequests();
}
