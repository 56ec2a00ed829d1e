/*
 * A modal font dialog: family, style and size lists, strike-out and underline boxes, and a sample
 * label. setChosenFont fills every control from a font, and chosenFont builds a font back from
 * them. Each change calls showSample. The size edit and the size list follow each other: choosing
 * in the list sets the edit, and typing in the edit selects the matching list item under a
 * QSignalBlocker, so neither change echoes back. OK is enabled only while the size is a whole
 * number from 1 to 999.
 */
#include "platform/ui/FontChooser.h"

#include "platform/Fonts.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Preset sizes for the list; the edit also accepts any other size from 1 to 999, such as 13.
const int kSizes[] = {5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};
// The values equal the row indexes of the style list (常规, 斜体, 粗体, 粗斜体 at rows 0 to 3), which
// setChosenFont and chosenFont both rely on.
enum Style { Regular, Italic, Bold, BoldItalic };
} // namespace

FontChooser::FontChooser(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FontChooser"));
    setWindowTitle(QStringLiteral("字体"));
    setModal(true);

    familyEdit = new QLineEdit(this);
    familyEdit->setObjectName(QStringLiteral("familyEdit"));
    familyEdit->setReadOnly(true);
    familyList = new QListWidget(this);
    familyList->setObjectName(QStringLiteral("familyList"));
    // Substituted faces come first, followed by each installed family not already listed and not
    // private.
    QStringList families = Fonts::substitutedFaces();
    for (const QString& f : QFontDatabase::families())
        if (!families.contains(f) && !QFontDatabase::isPrivateFamily(f))
            families << f;
    familyList->addItems(families);

    styleList = new QListWidget(this);
    styleList->setObjectName(QStringLiteral("styleList"));
    styleList->addItems(
        {QStringLiteral("常规"), QStringLiteral("斜体"), QStringLiteral("粗体"), QStringLiteral("粗斜体")});

    sizeEdit = new QLineEdit(this);
    sizeEdit->setObjectName(QStringLiteral("sizeEdit"));
    sizeEdit->setValidator(new QIntValidator(1, 999, sizeEdit));
    sizeList = new QListWidget(this);
    sizeList->setObjectName(QStringLiteral("sizeList"));
    for (int s : kSizes)
        sizeList->addItem(QString::number(s));

    auto* effects = new QGroupBox(QStringLiteral("效果"), this);
    strikeOutBox = new QCheckBox(QStringLiteral("删除线"), effects);
    strikeOutBox->setObjectName(QStringLiteral("strikeOutBox"));
    underlineBox = new QCheckBox(QStringLiteral("下划线"), effects);
    underlineBox->setObjectName(QStringLiteral("underlineBox"));
    auto* effectsLayout = new QVBoxLayout(effects);
    effectsLayout->addWidget(strikeOutBox);
    effectsLayout->addWidget(underlineBox);

    auto* sampleBox = new QGroupBox(QStringLiteral("示例"), this);
    sample = new QLabel(QStringLiteral("微软中文软件 AaBbYyZz 123"), sampleBox);
    sample->setObjectName(QStringLiteral("sample"));
    sample->setAlignment(Qt::AlignCenter);
    sample->setMinimumHeight(60);
    auto* sampleLayout = new QVBoxLayout(sampleBox);
    sampleLayout->addWidget(sample);

    okButton = new QPushButton(QStringLiteral("确定"), this);
    okButton->setObjectName(QStringLiteral("okButton"));
    okButton->setDefault(true);
    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    // With autoDefault off, Enter does not go to the cancel button and stays with the default OK
    // button.
    cancelButton->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("字体："), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("字形："), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("大小："), this), 0, 2);
    grid->addWidget(familyEdit, 1, 0);
    grid->addWidget(styleList, 1, 1, 2, 1);
    grid->addWidget(sizeEdit, 1, 2);
    grid->addWidget(familyList, 2, 0);
    grid->addWidget(sizeList, 2, 2);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
    grid->setColumnStretch(2, 1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(grid, 1);
    top->addLayout(buttons);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(effects);
    bottom->addWidget(sampleBox, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);
    resize(520, 400);

    // The family edit is read-only, so only this handler and selectFamily fill it.
    connect(familyList, &QListWidget::currentTextChanged, this, [this](const QString& family) {
        familyEdit->setText(family);
        showSample();
    });
    connect(styleList, &QListWidget::currentRowChanged, this, [this] { showSample(); });
    // setText emits textChanged but not textEdited, so the edit-to-list handler below does not run
    // in return.
    connect(sizeList, &QListWidget::currentTextChanged, this, [this](const QString& size) {
        if (!size.isEmpty() && sizeEdit->text() != size)
            sizeEdit->setText(size);
    });
    // Typing "14" selects the list's 14; typing "13" clears the selection. The blocker stops the
    // list's currentTextChanged from writing back into the edit being typed in.
    connect(sizeEdit, &QLineEdit::textEdited, this, [this](const QString& size) {
        const QList<QListWidgetItem*> found = sizeList->findItems(size, Qt::MatchExactly);
        const QSignalBlocker block(sizeList);
        sizeList->setCurrentItem(found.isEmpty() ? nullptr : found.first());
    });
    // textChanged fires both for typing and for setText, so OK and the sample follow every size
    // change.
    connect(sizeEdit, &QLineEdit::textChanged, this, [this] {
        okButton->setEnabled(sizeEdit->hasAcceptableInput());
        showSample();
    });
    connect(strikeOutBox, &QCheckBox::toggled, this, [this] { showSample(); });
    connect(underlineBox, &QCheckBox::toggled, this, [this] { showSample(); });
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(familyList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// A family not in the list is inserted at the top so that it can still be selected. Making it
// current also sets the family edit through the currentTextChanged handler.
void FontChooser::selectFamily(const QString& family) {
    QList<QListWidgetItem*> found = familyList->findItems(family, Qt::MatchExactly);
    if (found.isEmpty()) {
        // A face that is neither installed nor substituted is still the item's face.
        familyList->insertItem(0, family);
        found = familyList->findItems(family, Qt::MatchExactly);
    }
    familyList->setCurrentItem(found.first());
    familyList->scrollToItem(found.first(), QAbstractItemView::PositionAtCenter);
    familyEdit->setText(family);
}

// Setting the text enables or disables OK and refreshes the sample through textChanged. A size
// with no preset, such as 13, leaves no list item selected.
void FontChooser::selectSize(int size) {
    sizeEdit->setText(QString::number(size));
    const QList<QListWidgetItem*> found = sizeList->findItems(sizeEdit->text(), Qt::MatchExactly);
    const QSignalBlocker block(sizeList);
    sizeList->setCurrentItem(found.isEmpty() ? nullptr : found.first());
}

// The point size is rounded: 10.5 becomes 11. A font sized in pixels has a pointSizeF of -1; the
// edit then shows "-1", which the validator does not accept, so OK stays disabled.
void FontChooser::setChosenFont(const QFont& font) {
    selectFamily(font.family());
    styleList->setCurrentRow(font.bold() && font.italic() ? BoldItalic
                             : font.bold()                ? Bold
                             : font.italic()              ? Italic
                                                          : Regular);
    selectSize(qRound(font.pointSizeF()));
    strikeOutBox->setChecked(font.strikeOut());
    underlineBox->setChecked(font.underline());
    // Earlier handlers may have returned early while the family or size was still empty; this
    // final call shows the complete font.
    showSample();
}

// An empty or invalid size text gives 0, which is raised to 1. A style row of -1 (nothing
// selected) gives neither bold nor italic.
QFont FontChooser::chosenFont() const {
    QFont font(familyEdit->text());
    font.setPointSize(std::max(1, sizeEdit->text().toInt()));
    const int style = styleList->currentRow();
    font.setBold(style == Bold || style == BoldItalic);
    font.setItalic(style == Italic || style == BoldItalic);
    font.setStrikeOut(strikeOutBox->isChecked());
    font.setUnderline(underlineBox->isChecked());
    return font;
}

void FontChooser::showSample() {
    // Returns without changing the sample while no family is set or the size is not acceptable.
    if (!sample || familyEdit->text().isEmpty() || !sizeEdit->hasAcceptableInput())
        return;
    QFont font = chosenFont();
    // Large sizes are shown at a size that fits the sample box.
    font.setPointSize(std::min(font.pointSize(), 28));
    sample->setFont(font);
}
