/*
 * Sets up the record manager form for payment purposes and lets other code use it as a modal
 * picker. The rules give fixed headings, a code column and strict querying. PickPurpose reopens
 * the same window in select mode and copies the chosen record's field texts back to the caller.
 */
#include "reference/ui/TPurposeForm.h"

#include "reference/RecordValues.h"
#include "reference/ui/ReferenceFields.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {
ManagerRules rules() {
    ManagerRules r;
    r.caption = QStringLiteral("用途-信息管理");
    r.table = QStringLiteral("票据用途");
    r.fields = ReferenceFields::purpose();
    // These headings are given here, not derived from the field list as other forms do.
    r.headers = {QStringLiteral("用  途"), QStringLiteral("识别码")};
    r.centredHeader = true;
    r.padded = false;
    r.codeColumn = QStringLiteral("识别码");
    r.loadFromTable = true;
    r.selectAfterChange = ManagerRules::Select::Enabled;
    r.query = ManagerRules::Query::Strict;
    return r;
}
} // namespace

TPurposeForm::TPurposeForm(QWidget* parent) : RecordManagerForm(rules(), parent) {
    setObjectName(QStringLiteral("TPurposeForm"));
    purposeEditor = recordFields->memo(QStringLiteral("purposeEditor"));
    codeEdit = recordFields->lineEdit(QStringLiteral("codeEdit"));
    addCommands(
        {Command::Query, Command::Select, Command::Add, Command::Modify, Command::Delete, Command::Exit});
}

// Select mode is switched on before exec, so the dialog runs as a picker. After it is accepted,
// values comes from the record fields' current texts, in the fields' order.
int TPurposeForm::PickPurpose(const QString& text, QStringList& values, QStringList& names) {
    Q_UNUSED(text);
    setSelectMode(true);
    if (exec() != QDialog::Accepted)
        return 0;
    names = QStringList{QStringLiteral("用途"), QStringLiteral("识别码")};
    RecordValues::store(values, recordFields->texts());
    return 1;
}
