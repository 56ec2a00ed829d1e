/*
 * Sets up the business-unit manager. The rules name the table, take grid headers from the fields,
 * check duplicate codes, keep modify enabled when the edits are empty, leave 选 择 as it was after
 * changes, and use the query that skips empty stored values. The constructor looks up the six
 * edits by object name and adds all eight commands. PickBusinessUnit runs the dialog modally in
 * select mode and, when it is accepted, returns the field panel's texts rather than rereading the
 * table.
 */
#include "reference/ui/TBussAccountForm.h"

#include "reference/RecordValues.h"
#include "reference/ReferenceTable.h"
#include "reference/ui/ReferenceFields.h"
#include "reference/ui/SheetTransfers.h"

#include <QLineEdit>

namespace {
ManagerRules rules() {
    ManagerRules r;
    r.caption = QStringLiteral("往来业务单位帐户-信息管理");
    r.table = QStringLiteral("业务单位");
    r.fields = ReferenceFields::businessUnit();
    r.headers = ReferenceFields::headersOf(r.fields);
    r.codeColumn = QStringLiteral("识别码");
    r.modifyWhenEmpty = true;
    r.selectAfterChange = ManagerRules::Select::Unchanged;
    r.query = ManagerRules::Query::SkipEmptyStored;
    return r;
}
} // namespace

TBussAccountForm::TBussAccountForm(QWidget* parent) : RecordManagerForm(rules(), parent) {
    setObjectName(QStringLiteral("TBussAccountForm"));
    unitNameEdit = recordFields->lineEdit(QStringLiteral("unitNameEdit"));
    accountNumberEdit = recordFields->lineEdit(QStringLiteral("accountNumberEdit"));
    bankEdit = recordFields->lineEdit(QStringLiteral("bankEdit"));
    provinceEdit = recordFields->lineEdit(QStringLiteral("provinceEdit"));
    cityEdit = recordFields->lineEdit(QStringLiteral("cityEdit"));
    codeEdit = recordFields->lineEdit(QStringLiteral("codeEdit"));
    addCommands({Command::Query, Command::Export, Command::Import, Command::Select, Command::Add,
                 Command::Modify, Command::Delete, Command::Exit});
}

// Returns 0 without touching either list unless the dialog is accepted. The names come from a
// fresh read of the table's field names, trimmed.
int TBussAccountForm::PickBusinessUnit(QStringList& values, QStringList& names) {
    setSelectMode(true);
    if (exec() != QDialog::Accepted)
        return 0;
    names.clear();
    for (const QString& f : ReferenceTable(QStringLiteral("业务单位")).fieldNames())
        names << f.trimmed();
    // The edits hold the clicked record: typing in them disables "选 择".
    RecordValues::store(values, recordFields->texts());
    return 1;
}

void TBussAccountForm::exportRecords() {
    SheetTransfers::exportBusinessUnits(this);
}

void TBussAccountForm::importRecords() {
    // The new records are listed and the columns fitted to them.
    if (SheetTransfers::importBusinessUnits(this))
        reloadRecords();
}
