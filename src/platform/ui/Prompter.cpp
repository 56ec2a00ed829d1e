/*
 * Holds the program's one Prompter in a static slot. instance() creates a QtPrompter on first use
 * unless install() put another one there; installing null makes the next instance() create a
 * QtPrompter again. QtPrompter asks through QMessageBox, with 是/否/确定 set on the standard buttons,
 * and picks files through Qt's own file dialog with Chinese labels. Fonts are picked through
 * FontChooser.
 */
#include "platform/ui/Prompter.h"

#include "platform/ui/FontChooser.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {
std::unique_ptr<Prompter>& slot() {
    static std::unique_ptr<Prompter> s;
    return s;
}
const QString kTitle = QStringLiteral("系统提示");

// A message box whose buttons say 是, 否 and 确定 even where Qt's translation is missing.
QMessageBox::StandardButton ask(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton) {
    // Only buttons present in the box are relabelled. exec() returns the StandardButton value of
    // the button pressed.
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    const struct {
        QMessageBox::StandardButton button;
        const char* text;
    } chinese[] = {{QMessageBox::Yes, "是"}, {QMessageBox::No, "否"}, {QMessageBox::Ok, "确定"}};
    for (const auto& c : chinese)
        if (QAbstractButton* b = box.button(c.button))
            b->setText(QString::fromUtf8(c.text));
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

QString runFileDialog(QWidget* parent, const FileDialogSpec& spec, QFileDialog::AcceptMode mode) {
    // An empty directory argument leaves the starting folder to Qt's default.
    QFileDialog dlg(parent, spec.title, QString(), spec.filter);
    // Qt's own dialog, so that its texts are the program's Chinese ones on every desktop.
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setLabelText(QFileDialog::LookIn, QStringLiteral("查找范围："));
    dlg.setLabelText(QFileDialog::FileName, QStringLiteral("文件名："));
    dlg.setLabelText(QFileDialog::FileType, QStringLiteral("文件类型："));
    dlg.setLabelText(QFileDialog::Accept,
                     mode == QFileDialog::AcceptOpen ? QStringLiteral("打开") : QStringLiteral("保存"));
    dlg.setLabelText(QFileDialog::Reject, QStringLiteral("取消"));
    dlg.setAcceptMode(mode);
    // Opening accepts only an existing file; saving accepts any name.
    dlg.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!spec.defaultSuffix.isEmpty())
        dlg.setDefaultSuffix(spec.defaultSuffix);
    if (!spec.fileName.isEmpty())
        dlg.selectFile(spec.fileName);
    // Every command that saves asks its own overwrite question.
    if (mode == QFileDialog::AcceptSave)
        dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    // Returns an empty string when the dialog is cancelled or nothing is selected.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}
} // namespace

Prompter& Prompter::instance() {
    if (!slot())
        slot() = std::make_unique<QtPrompter>();
    return *slot();
}

void Prompter::install(std::unique_ptr<Prompter> prompter) {
    slot() = std::move(prompter);
}

// No is the default button, so true comes only from an explicit Yes.
bool QtPrompter::question(QWidget* parent, const QString& text) {
    return ask(parent, QMessageBox::Question, kTitle, text, QMessageBox::Yes | QMessageBox::No,
               QMessageBox::No) == QMessageBox::Yes;
}

// Returns the index of the answer pressed. The first answer is the default and the last is the
// escape button, so with three answers Escape returns 2. With no answers the result is -1.
int QtPrompter::choose(QWidget* parent, const QString& text, const QStringList& answers) {
    QMessageBox box(QMessageBox::Question, kTitle, text, QMessageBox::NoButton, parent);
    QList<QAbstractButton*> buttons;
    for (const QString& answer : answers)
        buttons << box.addButton(answer, QMessageBox::AcceptRole);
    if (!buttons.isEmpty()) {
        box.setDefaultButton(qobject_cast<QPushButton*>(buttons.constFirst()));
        box.setEscapeButton(buttons.constLast());
    }
    box.exec();
    const qsizetype chosen = buttons.indexOf(box.clickedButton());
    return chosen < 0 ? int(answers.size()) - 1 : int(chosen);
}

// Unlike notice and error, a warning carries the fixed 系统提示 title and the Information icon.
void QtPrompter::warning(QWidget* parent, const QString& text) {
    ask(parent, QMessageBox::Information, kTitle, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtPrompter::notice(QWidget* parent, const QString& text) {
    ask(parent, QMessageBox::Information, QApplication::applicationName(), text, QMessageBox::Ok,
        QMessageBox::Ok);
}

void QtPrompter::error(QWidget* parent, const QString& text) {
    ask(parent, QMessageBox::Critical, QApplication::applicationName(), text, QMessageBox::Ok,
        QMessageBox::Ok);
}

QString QtPrompter::openFile(QWidget* parent, const FileDialogSpec& spec) {
    return runFileDialog(parent, spec, QFileDialog::AcceptOpen);
}

QString QtPrompter::saveFile(QWidget* parent, const FileDialogSpec& spec) {
    return runFileDialog(parent, spec, QFileDialog::AcceptSave);
}

QString QtPrompter::openPicture(QWidget* parent, const FileDialogSpec& spec) {
    return runFileDialog(parent, spec, QFileDialog::AcceptOpen);
}

// Returns nullopt when the dialog is cancelled; otherwise it returns the font built from the
// dialog's controls.
std::optional<QFont> QtPrompter::pickFont(QWidget* parent, const QFont& initial) {
    FontChooser dialog(parent);
    dialog.setChosenFont(initial);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.chosenFont();
}
