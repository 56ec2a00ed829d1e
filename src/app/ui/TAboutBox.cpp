/*
 * Builds the modal about box. From top to bottom it shows a sunken panel with the program's name
 * and version, the registered company and user, the data folder path and, only when the store is
 * shared, the store's address, with a default OK button at the bottom that accepts. The two
 * registration labels are created empty, and showRegistration fills them at the end of
 * construction.
 */
#include "app/ui/TAboutBox.h"

#include "platform/AppPaths.h"
#include "platform/Settings.h"
#include "store/Database.h"

#include <QDir>

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TAboutBox"));
    setWindowTitle(QStringLiteral("关于Tarvel智能票据打印软件"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* picture = new QFrame(this);
    picture->setFrameShape(QFrame::Panel);
    picture->setFrameShadow(QFrame::Sunken);
    auto* pl = new QVBoxLayout(picture);
    auto* name = new QLabel(QStringLiteral("Tarvel智能票据打印"), picture);
    QFont f = name->font();
    f.setPointSize(16);
    f.setBold(true);
    name->setFont(f);
    pl->addWidget(name);
    pl->addWidget(new QLabel(QStringLiteral("版本 1.00"), picture));
    layout->addWidget(picture);
    CompanyLabel = new QLabel(this);
    UserLabel = new QLabel(this);
    layout->addWidget(CompanyLabel);
    layout->addWidget(UserLabel);
    // Where the stores, pictures and settings are, for backups by hand and for support.
    auto* folder =
        new QLabel(QStringLiteral("数据文件夹：") + QDir::toNativeSeparators(AppPaths::home()), this);
    folder->setObjectName(QStringLiteral("dataFolderLabel"));
    // The label is selectable with the mouse, so the path can be copied out of the dialog.
    folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(folder);
    // A shared store is where the bills and records are; the folder keeps this desk's settings.
    if (Database::isShared()) {
        auto* store = new QLabel(QStringLiteral("共享数据库：") + Database::storeUrl(), this);
        store->setObjectName(QStringLiteral("sharedStoreLabel"));
        store->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(store);
    }
    auto* ok = new QPushButton(QStringLiteral("确  认"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignCenter);
    // This is called last because it writes into both registration labels, which must already
    // exist.
    showRegistration();
}

void TAboutBox::showRegistration() {
    // When there is no settings file, the company and user labels stay blank.
    if (!Settings::exists())
        return;
    CompanyLabel->setText(QStringLiteral("公司：") + Settings::value(QStringLiteral("Company")));
    UserLabel->setText(QStringLiteral("使用者：") + Settings::value(QStringLiteral("UserName")));
}
