/*
 * Shows the program's help page in a resizable dialog. A text browser follows the page's links and
 * keeps its own history, and four buttons drive it: back to the first page, one step back, one
 * step forward, and close. The back and forward buttons start disabled, and after that only the
 * browser's availability signals switch them. The page comes from the help file on disk when one
 * exists, and otherwise from the copy built into the program's resources.
 */
#include "app/ui/HelpWindow.h"

#include "platform/AppPaths.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Tarvel智能票据打印 - 帮助"));
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    pageView = new QTextBrowser(this);
    pageView->setObjectName(QStringLiteral("pageView"));
    // Links are followed inside the browser itself, so each one lands in its history, rather than
    // being handed to the desktop.
    pageView->setOpenExternalLinks(false);
    pageView->setOpenLinks(true);
    contentsButton = new QPushButton(QStringLiteral("目  录"), this);
    contentsButton->setObjectName(QStringLiteral("contentsButton"));
    backButton = new QPushButton(QStringLiteral("后  退"), this);
    backButton->setObjectName(QStringLiteral("backButton"));
    forwardButton = new QPushButton(QStringLiteral("前  进"), this);
    forwardButton->setObjectName(QStringLiteral("forwardButton"));
    closeButton = new QPushButton(QStringLiteral("关  闭"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    // With auto-default off, no button becomes the dialog's default when it gets the focus, so
    // pressing Enter does not click one.
    for (QPushButton* b : {contentsButton, backButton, forwardButton, closeButton})
        b->setAutoDefault(false);
    backButton->setEnabled(false);
    forwardButton->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contentsButton);
    buttons->addWidget(backButton);
    buttons->addWidget(forwardButton);
    buttons->addStretch();
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(pageView, 1);

    connect(contentsButton, &QPushButton::clicked, pageView, &QTextBrowser::home);
    connect(backButton, &QPushButton::clicked, pageView, &QTextBrowser::backward);
    connect(forwardButton, &QPushButton::clicked, pageView, &QTextBrowser::forward);
    connect(pageView, &QTextBrowser::backwardAvailable, backButton, &QPushButton::setEnabled);
    connect(pageView, &QTextBrowser::forwardAvailable, forwardButton, &QPushButton::setEnabled);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);

    // This first source is the page that home() on the contents button returns to.
    pageView->setSource(pageUrl());
    QSize size(900, 700);
    // The size is capped at nine tenths of the screen's free area. On a 1280×680 area the cap is
    // 1152×612, which gives a window of 900×612.
    if (const QScreen* s = screen())
        size = size.boundedTo(s->availableGeometry().size() * 9 / 10);
    resize(size);
}

// When the file is missing or is not a regular file, the page comes from the bundled resource
// instead.
QUrl HelpWindow::pageUrl() {
    const QString file = AppPaths::helpFile();
    if (QFileInfo(file).isFile())
        return QUrl::fromLocalFile(file);
    return QUrl(QStringLiteral("qrc:/help/help.html"));
}
