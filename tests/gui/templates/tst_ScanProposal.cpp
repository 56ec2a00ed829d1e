/*
 * Drives the scan-proposal flow through its widgets as an operator would, and checks what reaches
 * the stores. The first case opens the dialog from the template design form's scan button. It
 * reads a drawn form, unticks one proposal, renames another and accepts. It then checks the page
 * picture and size, and the items saved once the form is confirmed. The second case builds the
 * dialog directly on an image with no resolution. It shows that reading asks for the paper size
 * and then works from the typed size. Each case gets its own temporary application folder and
 * scripted prompter from init().
 */
#include "platform/Fonts.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "support/DrawnForm.h"
#include "support/TempAppFolder.h"
#include "support/ui/GridInput.h"
#include "support/ui/ScriptedPrompter.h"
#include "templates/ItemType.h"
#include "templates/PictureSize.h"
#include "templates/TemplateStore.h"
#include "templates/ui/ScanProposalDialog.h"
#include "templates/ui/TDesignInputForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

// 新建 → 从扫描件识别: the operator reads a scanned form, drops a proposal, renames another and
// accepts; the working template gets the straightened picture, its size and just those items.
class TestScanProposal : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Fonts::installSubstitutions(); }
    void init() {
        // A fresh folder per test keeps the first case's saved template from being seen by the
        // second.
        m_app = std::make_unique<TempAppFolder>();
        // Installed again for each test so the recorded texts and unexpected count start empty.
        m_prompter = ScriptedPrompter::install();
        m_store.ensureBillTypeTable();
    }
    void cleanup() { m_app.reset(); }

    void acceptingCheckedProposals();
    void unknownResolutionAsksForThePaper();

private:
    std::unique_ptr<TempAppFolder> m_app;
    ScriptedPrompter* m_prompter = nullptr;
    BillStore m_store;
};

namespace {
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// Linear search on the name column's text; -1 tells the caller that no row carries that name.
int rowNamed(QTableWidget* table, const QString& name) {
    for (int row = 0; row < table->rowCount(); ++row)
        if (table->item(row, ScanProposalDialog::NameColumn)->text() == name)
            return row;
    return -1;
}

// Clicks the centre of the cell's rectangle, which is given in viewport coordinates, so the click
// must go to the viewport.
void clickCell(QTableWidget* table, int row, int column) {
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualItemRect(table->item(row, column)).center());
}
} // namespace

void TestScanProposal::acceptingCheckedProposals() {
    // The scan is written inside the temporary folder, so cleanup() removes it with the folder.
    const QString scan = m_app->file(QStringLiteral("tmp/支票扫描.png"));
    QVERIFY(DrawnForm::draw(200, 2.0, true).image.save(scan));

    TDesignInputForm form(m_store);
    form.show();
    // The prompter answers the dialog's file request with this path, so no file chooser appears.
    m_prompter->files = {scan};
    int proposed = 0;
    // Registered before the scan button is clicked, because the dialog opens modally and the test
    // only regains control inside this callback.
    whenShown<ScanProposalDialog>([&](ScanProposalDialog* d) {
        // A failed check leaves the dialog; it must not stay open.
        const auto closer = qScopeGuard([d] {
            if (d->isVisible())
                d->reject();
        });
        // Accepting is impossible until the scan has been read.
        QVERIFY(!d->acceptButton->isEnabled());
        QTest::mouseClick(d->readButton, Qt::LeftButton);
        QVERIFY(d->acceptButton->isEnabled());
        // The resolution box shows the 200 dpi the form was drawn at, read from the PNG.
        QCOMPARE(d->dpiBox->value(), 200);
        QTableWidget* table = d->proposalTable;
        // Kept so the saved template can later be checked to hold exactly one item fewer.
        proposed = table->rowCount();
        QVERIFY(proposed >= 10);
        // A screen reader names each row's kind by the row's item.
        const auto* kind = qobject_cast<QComboBox*>(table->cellWidget(0, ScanProposalDialog::KindColumn));
        QVERIFY(kind);
        QCOMPARE(kind->accessibleName(),
                 table->item(0, ScanProposalDialog::NameColumn)->text() + u8("的类型"));

        // The password box is dropped: its row made current, Space unticks it.
        const int password = rowNamed(table, u8("密码"));
        QVERIFY(password >= 0);
        // The click on the take column makes the row current, so the key press lands on that row's
        // check box.
        clickCell(table, password, ScanProposalDialog::TakeColumn);
        QTest::keyClick(table->viewport(), Qt::Key_Space);
        QCOMPARE(table->item(password, ScanProposalDialog::TakeColumn)->checkState(), Qt::Unchecked);

        // The grid is renamed in its cell.
        const int grid = rowNamed(table, u8("金额"));
        QVERIFY(grid >= 0);
        const QRect cell = table->visualItemRect(table->item(grid, ScanProposalDialog::NameColumn));
        // The first click selects the cell; the double click then opens the inline QLineEdit that
        // is looked up next.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QLineEdit* editor = table->viewport()->findChild<QLineEdit*>();
        QVERIFY(editor && editor->isVisible());
        // Selecting all first makes the typed name replace the proposed one rather than extend it.
        editor->selectAll();
        typeKeys(editor, u8("小写金额"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor hands its text to the table on the next turn of the event loop.
        QTRY_COMPARE(table->item(grid, ScanProposalDialog::NameColumn)->text(), u8("小写金额"));

        QTest::mouseClick(d->acceptButton, Qt::LeftButton);
    });
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("scanButton")), Qt::LeftButton);
    // Every prompt the flow raised was scripted, and only the picture prompt, with its title, was
    // shown.
    QCOMPARE(m_prompter->unexpected, 0);
    QCOMPARE(m_prompter->texts(QStringLiteral("picture")), QStringList{u8("选择扫描件")});

    // The straightened picture with its size stands in the page rows.
    const QString picture = form.pageGrid->value(PageParameters::PictureRow);
    QVERIFY(QFileInfo(picture).isFile());
    const PictureSize size = ReadPictureSize(picture);
    // The straightened picture and the grid's width and length may differ from the drawn form by a
    // unit or two after resampling and rounding.
    QVERIFY(std::abs(size.width - DrawnForm::WidthTenths) <= 2);
    QVERIFY(std::abs(form.pageGrid->value(PageParameters::WidthRow).toInt() - DrawnForm::WidthTenths) <= 1);
    QVERIFY(std::abs(form.pageGrid->value(PageParameters::LengthRow).toInt() - DrawnForm::HeightTenths) <= 1);

    // Nothing reaches the working template before 确  认.
    const QSqlDatabase def = Database::get(Db::Define);
    // The accepted proposals only fill the form; the working item table stays empty until OK is
    // pressed.
    QCOMPARE(Sql::rowCount(def, BillStore::workingItemTable()), 0);
    typeInto(form.pageGrid, PageParameters::NameRow, u8("转账支票"));
    // Return commits the typed template name to the page grid before OK is clicked.
    QTest::keyClick(form.pageTextEditor, Qt::Key_Return);
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("okButton")), Qt::LeftButton);
    QCOMPARE(form.result(), int(QDialog::Accepted));

    auto tpl = std::make_unique<BillTemplate>();
    LoadTemplateItems(def, BillStore::workingItemTable(), *tpl);
    // All proposals were ticked except the dropped password row, so one item fewer is saved.
    QCOMPARE(tpl->count(), proposed - 1);
    QVERIFY(!tpl->names().contains(u8("密码")));
    const int grid = tpl->indexOfName(u8("小写金额"));
    QVERIFY(grid >= 0);
    QCOMPARE(tpl->items[grid].type, ItemType::AmountGrid);
    // The grid's left edge and width come from the drawn cells: width is the cell count times the
    // cell pitch, within five units.
    QVERIFY(std::abs(tpl->items[grid].left - 1450) <= 5);
    QVERIFY(std::abs(tpl->items[grid].width - DrawnForm::GridCells * DrawnForm::GridPitchTenths) <= 5);
    // The other amounts follow the renamed grid.
    for (int i = 0; i < tpl->count(); ++i)
        if (i != grid && ItemTypes::isAmount(tpl->items[i].type))
            QCOMPARE(tpl->items[i].relation, u8("小写金额"));
}

void TestScanProposal::unknownResolutionAsksForThePaper() {
    const QString scan = m_app->file(QStringLiteral("tmp/无分辨率.bmp"));
    // The BMP carries no resolution, so the dialog has no dpi to measure the form with.
    QVERIFY(DrawnForm::saveWithoutResolution(DrawnForm::draw(200).image, scan));
    // Built directly on the path, so no file prompt is scripted here.
    ScanProposalDialog dialog(scan);
    dialog.show();
    QTest::mouseClick(dialog.readButton, Qt::LeftButton);
    QCOMPARE(m_prompter->texts(QStringLiteral("warning")),
             QStringList{u8("图像文件没有注明分辨率：请给出分辨率或纸张尺寸")});
    QVERIFY(!dialog.acceptButton->isEnabled());

    // Width 230 and height 100 are typed key by key after selecting the box's text, so the typed
    // value replaces the default.
    for (auto [box, mm] : {std::pair{dialog.paperWidthBox, "230"}, std::pair{dialog.paperHeightBox, "100"}}) {
        box->setFocus();
        box->selectAll();
        typeKeys(box, QString::fromLatin1(mm));
    }
    QCOMPARE(dialog.paperWidthBox->value(), 230);
    // A second read uses the paper size; the derived resolution must come back as the 200 dpi the
    // image was drawn at, and the accept button unlocks.
    QTest::mouseClick(dialog.readButton, Qt::LeftButton);
    QVERIFY(dialog.acceptButton->isEnabled());
    QCOMPARE(dialog.result().dpi, 200);
    QCOMPARE(dialog.result().grids.size(), 1);
}

QTEST_MAIN(TestScanProposal)
#include "tst_ScanProposal.moc"
