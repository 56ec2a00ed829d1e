/*
 * Sets up the shared record manager form for the own unit's bank accounts. The rules give the
 * caption, the table, the fields and headings taken from those same fields. The constructor then
 * finds the seven line edits that the field set built, by their object names, and offers the add,
 * modify, delete and exit commands.
 */
#include "reference/ui/TOwnAccountForm.h"

#include "reference/ui/ReferenceFields.h"

#include <QLineEdit>

namespace {
// This runs before the base class exists, because its result is passed to RecordManagerForm in the
// initializer list.
ManagerRules rules() {
    ManagerRules r;
    r.caption = QStringLiteral("本单位帐户-信息管理");
    r.table = QStringLiteral("本单位帐户");
    r.fields = ReferenceFields::ownAccount();
    r.headers = ReferenceFields::headersOf(r.fields);
    return r;
}
} // namespace

TOwnAccountForm::TOwnAccountForm(QWidget* parent) : RecordManagerForm(rules(), parent) {
    setObjectName(QStringLiteral("TOwnAccountForm"));
    // recordFields is filled by the time the constructor body runs, so each lookup by object name
    // can find its edit.
    accountNameEdit = recordFields->lineEdit(QStringLiteral("accountNameEdit"));
    accountNumberEdit = recordFields->lineEdit(QStringLiteral("accountNumberEdit"));
    headBankEdit = recordFields->lineEdit(QStringLiteral("headBankEdit"));
    bankEdit = recordFields->lineEdit(QStringLiteral("bankEdit"));
    provinceEdit = recordFields->lineEdit(QStringLiteral("provinceEdit"));
    cityEdit = recordFields->lineEdit(QStringLiteral("cityEdit"));
    addressEdit = recordFields->lineEdit(QStringLiteral("addressEdit"));
    addCommands({Command::Add, Command::Modify, Command::Delete, Command::Exit});
}
