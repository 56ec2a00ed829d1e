#pragma once

#include "store/Placement.h"
#include "templates/PageParameters.h"
#include "templates/TemplateItem.h"

#include <QDialog>

class BillStore;
class ParameterGrid;
class QComboBox;
class QLineEdit;

// The page parameters of a template about to be designed: collected for a new definition file,
// confirmed for an existing one. Writes the working template's page row when confirmed. The
// template's placement (定位方式) is chosen here too; it is kept with the window until the
// designer writes it into the definition file.
class TDesignInputForm : public QDialog {
    Q_OBJECT
public:
    explicit TDesignInputForm(BillStore& store, QWidget* parent = nullptr);

    ParameterGrid* pageGrid = nullptr;
    QLineEdit* pageTextEditor = nullptr;
    QComboBox* pageChoiceEditor = nullptr;

    bool storedPicture() const { return m_storedPicture; }
    // The placement offered when the dialog opens; after 确  认, the one chosen.
    void setPlacement(Placement placement) { m_placement = placement; }
    Placement placement() const { return m_placement; }

    void editPageRow(int row);
    void proposeFromScan(); // 从扫描件识别
    void confirm();         // 确  认
    void leave();           // 退  出

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fillDefaults();
    void choosePicture();
    void textCommitted(int row, const QString& before, const QString& text);

    BillStore& m_store;
    PageParameters m_page;
    bool m_storedPicture = false;
    // Items the operator accepted from a scan, added to the working template when confirmed.
    QList<TemplateItem> m_scanItems;
    Placement m_placement = Placement::Exact;
};
