/*
 * Runs the designing of a bill definition. It asks where the .BDF file is to be saved and empties
 * the working page and item tables. If the file exists and is intact, it reads the file and keeps
 * the file's placement. Then the input form is shown, and only an accepted form leads on to the
 * item designer for the same path. A picture file named by the read page row's pictureFormat is
 * removed at the end, whatever the forms did.
 */
#include "templates/ui/DesignCommand.h"

#include "platform/ui/Prompter.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "store/StoreError.h"
#include "templates/BillDefineFile.h"
#include "templates/TemplateStore.h"
#include "templates/ui/TDesignInputForm.h"
#include "templates/ui/TItemSetForm.h"

#include <QFile>
#include <QFileInfo>

namespace {
// Both working tables are emptied inside one transaction, which is committed only after both are
// empty.
void emptyWorkingTemplate() {
    const QSqlDatabase def = Database::get(Db::Define);
    Sql::Transaction tx(def);
    Sql::emptyTable(def, BillStore::workingPageTable());
    Sql::emptyTable(def, BillStore::workingItemTable());
    tx.commit();
}
} // namespace

void designBill(QWidget* parent, BillStore& store) {
    FileDialogSpec spec;
    spec.title = QStringLiteral("票据定义文件保存为");
    spec.filter = QStringLiteral("票据定义文件(*.BDF)");
    spec.defaultSuffix = QStringLiteral("BDF");
    const QString path = Prompter::instance().saveFile(parent, spec);
    if (path.isEmpty())
        return;

    QString picture;
    bool proceed = true;
    // A new template is offered the exact placement; an existing file keeps its own.
    Placement placement = Placement::Exact;
    const bool prepared = guarded(parent, [&] {
        // The tables are emptied before the path is looked at, so a new file starts the design
        // with no page and no items.
        emptyWorkingTemplate();
        if (!QFileInfo::exists(path))
            return;
        // A file that exists but is not an intact definition is never read; it is overwritten only
        // if the operator agrees.
        if (!BillDefineFile::isIntact(path)) {
            proceed = Prompter::instance().question(parent, QStringLiteral("存在非票据定义文件，覆盖吗 ？"));
            return;
        }
        QString error;
        // A failed read is thrown as StoreError carrying the read's reason, which ends the command
        // with prepared false.
        if (!BillDefineFile::read(path, &error, &placement))
            throw StoreError(error);
        const QSqlDatabase def = Database::get(Db::Define);
        PageParameters page = readPageRow(def, BillStore::workingPageTable());
        picture = page.pictureFormat;
        // An empty 图形文件 makes the save take the picture from the file just read.
        page.pictureFile.clear();
        writePageRow(def, BillStore::workingPageTable(), page);
    });
    // Nothing is designed when the preparation failed or the operator refused to overwrite a
    // foreign file.
    if (!prepared || !proceed)
        return;

    TDesignInputForm input(store, parent);
    input.setPlacement(placement);
    // The designer opens only after the input form is accepted, and it takes the placement the
    // input form ended with, not the one read from the file.
    if (input.exec() == QDialog::Accepted) {
        TItemSetForm designer(store, parent);
        designer.setFilePath(path);
        designer.setPlacement(input.placement());
        designer.exec();
    }
    // The picture is removed whether or not the forms were accepted; an empty name or a path that
    // is not a regular file is left alone.
    if (!picture.isEmpty() && QFileInfo(picture).isFile())
        QFile::remove(picture);
}
