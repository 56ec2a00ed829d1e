#pragma once

#include "issuing/Approval.h"

#include <QDialog>
#include <QList>

#include <optional>

class QPushButton;
class QTableWidget;

// "审核": the bills above their limit that wait for another person's approval, with their values,
// maker and time. 通 过 approves the chosen one, 退 回 sends it back to its maker with a reason. On
// a shared store the approver is the database user, who must be a 票据主管 and not the maker; on
// the embedded store the supervisor's password is asked.
class TApprovalForm : public QDialog {
    Q_OBJECT
public:
    explicit TApprovalForm(QWidget* parent = nullptr);

    QTableWidget* requestList = nullptr; // 审核号, 票据, 币种, 金额, 制单人, 制单时间, 内容
    QPushButton* approveButton = nullptr;  // "通 过"
    QPushButton* sendBackButton = nullptr; // "退 回"
    QPushButton* closeButton = nullptr;    // "关 闭"

    void listRequests();
    void approveChosen();
    void sendBackChosen();

private:
    // Who decides: the database user, or "主管" once the password was given; nothing when refused
    // or cancelled (the reason was shown).
    std::optional<QString> approver();
    const Approval::Request* chosen() const;

    QList<Approval::Request> m_requests;
};
