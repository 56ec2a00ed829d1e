#pragma once

#include "store/MainItemFlag.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QPushButton;
class QTableWidget;

// "系统设置": settings of the whole program that have no other home. OK saves them to the settings
// file, 取消 leaves them as they were. The 审核 group sets the two-person rule of each bill (on or
// off, a limit per currency) in the store, at once with its own button: on a shared store for a
// 票据主管, on the embedded store after the supervisor's password, which is set there too.
class TSystemSettingsForm : public QDialog {
    Q_OBJECT
public:
    explicit TSystemSettingsForm(QWidget* parent = nullptr);

    QCheckBox* confirmPrintBox = nullptr; // "打印后确认票据是否已正确打印"
    QGroupBox* approvalGroup = nullptr;   // "审核"
    QComboBox* approvalBillSelector = nullptr;
    QCheckBox* approvalBox = nullptr;          // "超过限额的票据须另一人审核后才能打印"
    QTableWidget* limitTable = nullptr;        // 币种, 限额 (empty: every amount needs approval)
    QPushButton* saveApprovalButton = nullptr; // "保存审核设置"
    QPushButton* passwordButton = nullptr;     // "设置主管口令", on the embedded store

    void saveSettings();
    void showApprovalRule();
    void saveApprovalRule();
    void setSupervisorPassword();

private:
    void createApprovalGroup();
    // True when the supervisor's password was given (always on a shared store, where the role
    // decides).
    bool supervisorConfirmed();

    QList<MainItemFlag> m_bills;
};
