/*
 * Sets up the contacts manager. With no headers in the rules, the grid shows every column of the
 * table. Duplicate codes are checked, clicked rows are read from the table, 选 择 goes off after
 * changes, and the contacts query is used. PickContact runs the dialog in select mode and, when it
 * is accepted, rereads the current record from the table.
 */
#include "reference/ui/TLinkManForm.h"

#include "reference/RecordValues.h"
#include "reference/ui/ReferenceFields.h"
#include "reference/ui/SheetTransfers.h"

#include <QComboBox>
#include <QLineEdit>

namespace {
ManagerRules rules() {
    ManagerRules r;
    r.caption = QStringLiteral("联系人-信息管理");
    r.table = QStringLiteral("联系人");
    r.fields = ReferenceFields::contact();
    r.codeColumn = QStringLiteral("识别码");
    r.loadFromTable = true;
    r.selectAfterChange = ManagerRules::Select::Disabled;
    r.query = ManagerRules::Query::Contacts;
    return r;
}
} // namespace

TLinkManForm::TLinkManForm(QWidget* parent) : RecordManagerForm(rules(), parent) {
    setObjectName(QStringLiteral("TLinkManForm"));
    nameEdit = recordFields->lineEdit(QStringLiteral("nameEdit"));
    genderSelector = recordFields->list(QStringLiteral("genderSelector"));
    ageEdit = recordFields->lineEdit(QStringLiteral("ageEdit"));
    ethnicSelector = recordFields->list(QStringLiteral("ethnicSelector"));
    codeEdit = recordFields->lineEdit(QStringLiteral("codeEdit"));
    // Buttons appear in this order, with 退 出 placed before the record commands.
    addCommands({Command::Query, Command::Export, Command::Import, Command::Select, Command::Exit,
                 Command::Add, Command::Modify, Command::Delete});
}

int TLinkManForm::PickContact(QStringList& values, QStringList& names) {
    setSelectMode(true);
    if (exec() != QDialog::Accepted)
        return 0;
    QStringList fieldNames;
    // An empty record means no row was current, so 0 is returned and both lists stay untouched.
    const QStringList record = storedCurrentRecord(&fieldNames);
    if (record.isEmpty())
        return 0;
    names = fieldNames;
    RecordValues::store(values, record);
    return 1;
}

void TLinkManForm::exportRecords() {
    SheetTransfers::exportContacts(this);
}

void TLinkManForm::importRecords() {
    // The new records are listed and the columns fitted to them.
    if (SheetTransfers::importContacts(this))
        reloadRecords();
}
