/*
 * Shows a page image as it will print; Print accepts the dialog and Close rejects it. showPage()
 * rebuilds the shown pixmap from scratch on each call. composedPage() optionally lays the form
 * image faintly under the page, and shownImage() scales the result for the current zoom. The zoom
 * buttons, the outline box and every show call showPage(), and so does every resize while the zoom
 * fits the page.
 */
#include "issuing/ui/TPrintPreviewForm.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

// pageDpi is the resolution of the page image and sets the 100% and 200% scales. form is drawn
// scaled into formArea, which is given in page pixels. A null form leaves the outline box
// disabled.
TPrintPreviewForm::TPrintPreviewForm(QWidget* parent, const QImage& page, int pageDpi, const QImage& form,
                                     const QRect& formArea, const QString& printer,
                                     const QString& calibration)
    : QDialog(parent), m_page(page), m_pageDpi(pageDpi), m_form(form), m_formArea(formArea) {
    setObjectName(QStringLiteral("TPrintPreviewForm"));
    setWindowTitle(QStringLiteral("打印预览"));
    resize(900, 560);

    auto* bar = new QHBoxLayout;
    const auto button = [this, bar](const QString& text) {
        auto* b = new QPushButton(text, this);
        bar->addWidget(b);
        return b;
    };
    fitPageButton = button(QStringLiteral("适合页面"));
    actualSizeButton = button(QStringLiteral("100%"));
    doubleSizeButton = button(QStringLiteral("200%"));
    formOutlineBox = new QCheckBox(QStringLiteral("显示票样轮廓"), this);
    formOutlineBox->setEnabled(!m_form.isNull());
    bar->addWidget(formOutlineBox);
    bar->addStretch();
    // An empty printer name shows as "（无）", and the calibration text follows after four spaces
    // only when it is not empty.
    QString about = QStringLiteral("打印机：%1").arg(printer.isEmpty() ? QStringLiteral("（无）") : printer);
    if (!calibration.isEmpty())
        about += QStringLiteral("    ") + calibration;
    auto* aboutLabel = new QLabel(about, this);
    aboutLabel->setObjectName(QStringLiteral("printerLabel"));
    bar->addWidget(aboutLabel);
    bar->addStretch();
    printButton = button(QStringLiteral("打印"));
    closeButton = button(QStringLiteral("关闭"));
    // Looked over, the page is printed with Enter; Esc closes without printing.
    printButton->setDefault(true);

    m_scroll = new QScrollArea(this);
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    // Created without a parent; setWidget() hands it to the scroll area. Its size is set only by
    // showPage(), so the scroll bars follow the zoom.
    m_pageView = new QLabel;
    m_pageView->setObjectName(QStringLiteral("pageView"));
    m_scroll->setWidget(m_pageView);
    m_scroll->setAccessibleName(QStringLiteral("打印的页面"));
    m_pageView->setAccessibleName(QStringLiteral("打印的页面"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);

    connect(fitPageButton, &QPushButton::clicked, this, [this] { setZoom(Zoom::FitPage); });
    connect(actualSizeButton, &QPushButton::clicked, this, [this] { setZoom(Zoom::Actual); });
    connect(doubleSizeButton, &QPushButton::clicked, this, [this] { setZoom(Zoom::Double); });
    connect(formOutlineBox, &QCheckBox::toggled, this, [this] { showPage(); });
    connect(printButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TPrintPreviewForm::setZoom(Zoom zoom) {
    m_zoom = zoom;
    showPage();
}

QImage TPrintPreviewForm::composedPage() const {
    if (!formOutlineBox->isChecked() || m_form.isNull())
        return m_page;
    // The form, faint, under the values: laid lightened onto white, then multiplied with the page
    // so that the values stay as dark as they print.
    QImage faint(m_page.size(), QImage::Format_RGB32);
    // The white ground leaves page pixels unchanged wherever the form is absent. At opacity 0.3 a
    // black form line lands as light grey, and multiplying keeps a black value black while turning
    // white paper under the line grey.
    faint.fill(Qt::white);
    {
        // The painter lives in its own block so it has finished with faint before faint is drawn
        // onto the page.
        QPainter p(&faint);
        p.setOpacity(0.3);
        // drawImage() with a target rectangle scales the whole form into m_formArea.
        p.drawImage(m_formArea, m_form);
    }
    // Painting on a converted copy leaves m_page untouched, so unchecking the box shows the plain
    // page again.
    QImage composed = m_page.convertToFormat(QImage::Format_RGB32);
    QPainter p(&composed);
    p.setCompositionMode(QPainter::CompositionMode_Multiply);
    p.drawImage(0, 0, faint);
    return composed;
}

QImage TPrintPreviewForm::shownImage() const {
    const QImage page = composedPage();
    double scale = 1.0;
    const double screenDpi = logicalDpiX() > 0 ? logicalDpiX() : 96.0;
    switch (m_zoom) {
    case Zoom::FitPage: {
        // The smaller ratio makes the whole page fit inside the viewport less an 8-pixel margin:
        // for a 808×560 viewport and a 2480×3508 page, room is 800×552 and scale is min(0.323,
        // 0.157) = 0.157.
        const QSize room = m_scroll->viewport()->size() - QSize(8, 8);
        scale = std::min(double(room.width()) / page.width(), double(room.height()) / page.height());
        break;
    }
    case Zoom::Actual:
        // At 100% one printed inch spans one logical screen inch: 96 / 300 = 0.32, so a
        // 2480-pixel-wide page is shown 793 pixels wide.
        scale = screenDpi / m_pageDpi;
        break;
    case Zoom::Double:
        scale = 2 * screenDpi / m_pageDpi;
        break;
    }
    // The viewport can be smaller than the margin, which makes room and the scale negative; the
    // 0.01 floor and the 1-pixel minimum keep the scaled image non-empty.
    scale = std::max(scale, 0.01);
    return page.scaled(std::max(1, int(page.width() * scale)), std::max(1, int(page.height() * scale)),
                       Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

void TPrintPreviewForm::showPage() {
    const QImage shown = shownImage();
    m_pageView->setPixmap(QPixmap::fromImage(shown));
    m_pageView->resize(shown.size());
}

void TPrintPreviewForm::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Only the fit-page scale depends on the viewport size.
    if (m_zoom == Zoom::FitPage)
        showPage();
}

void TPrintPreviewForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    showPage();
    // A spontaneous show comes from the window system, for example on restoring the window. Only a
    // show made by the program moves focus to Print, so that Enter prints.
    if (!event->spontaneous())
        printButton->setFocus(Qt::OtherFocusReason);
}
