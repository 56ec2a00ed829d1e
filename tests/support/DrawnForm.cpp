/*
 * Draws a cheque-like test form in tenths of a millimetre and records its ruled boxes, amount grid
 * and underline as the truth the tests check against. The form is first painted upright onto one
 * image, then drawn turned about the centre onto a second image of the same size. When noise is
 * asked for, a fixed seed sprinkles it over that second image. The image's resolution is stored as
 * dots per metre. saveWithoutResolution writes a BMP and then zeroes its resolution fields in
 * place.
 */
#include "DrawnForm.h"

#include <QFile>
#include <QPainter>
#include <QRandomGenerator>

#include <cstring>

namespace {
struct Label {
    QString text;
    // Only the label is drawn here; a Label adds no box to f.boxes.
    QRect at; // tenths; the text is centred in it
};
} // namespace

DrawnForm DrawnForm::draw(int dpi, double degrees, bool noisy) {
    DrawnForm f;
    // Records the box in f.boxes and also returns it, so a label can sit inside a ruled box.
    // Labels built from a bare QRect, such as 年 月 日 and 备注, stand unruled beside the boxes.
    const auto box = [&f](int l, int t, int r, int b) {
        f.boxes << QRect(QPoint(l, t), QPoint(r, b));
        return QRect(QPoint(l, t), QPoint(r, b));
    };
    QList<Label> labels;
    // Row of the date and the paying bank.
    labels << Label{QStringLiteral("出票日期（大写）"), box(100, 100, 500, 180)};
    box(500, 100, 750, 180);
    labels << Label{QStringLiteral("年"), QRect(QPoint(750, 100), QPoint(810, 180))};
    box(810, 100, 960, 180);
    labels << Label{QStringLiteral("月"), QRect(QPoint(960, 100), QPoint(1020, 180))};
    box(1020, 100, 1170, 180);
    labels << Label{QStringLiteral("日"), QRect(QPoint(1170, 100), QPoint(1230, 180))};
    labels << Label{QStringLiteral("付款行名称"), box(1300, 100, 1600, 180)};
    box(1600, 100, 2200, 180);
    // Payee and drawer's account.
    labels << Label{QStringLiteral("收款人"), box(100, 220, 300, 300)};
    box(300, 220, 1250, 300);
    labels << Label{QStringLiteral("出票人账号"), box(1300, 220, 1600, 300)};
    box(1600, 220, 2200, 300);
    // The amount in words and the grid under its unit labels.
    labels << Label{QStringLiteral("人民币（大写）"), box(100, 340, 400, 500)};
    box(400, 340, 1250, 500);
    // The unit string must have at least GridCells characters, since units.at(i) is taken for each
    // cell.
    const QString units = QStringLiteral("亿千百十万千百十元角分");
    const int gridLeft = 1450;
    // Each of the eleven cells is 50 tenths wide. The unit label is ruled at 340–410 and the value
    // cell at 410–500. With gridLeft 1450, the last cell ends at 1450 + 11 × 50 = 2000.
    for (int i = 0; i < GridCells; ++i) {
        const int l = gridLeft + i * GridPitchTenths;
        labels << Label{units.at(i), box(l, 340, l + GridPitchTenths, 410)};
        box(l, 410, l + GridPitchTenths, 500);
    }
    // Spans only the value row of the grid, not the unit labels.
    f.grid = QRect(QPoint(gridLeft, 410), QPoint(gridLeft + GridCells * GridPitchTenths, 500));
    // Purpose and password.
    labels << Label{QStringLiteral("用途"), box(100, 540, 300, 620)};
    box(300, 540, 1250, 620);
    labels << Label{QStringLiteral("密码"), box(1300, 540, 1500, 620)};
    box(1500, 540, 2200, 620);
    // A remark on an underline.
    labels << Label{QStringLiteral("备注"), QRect(QPoint(100, 680), QPoint(290, 740))};
    // Top equals bottom, so only its top edge is drawn, as a line.
    f.underline = QRect(QPoint(300, 740), QPoint(1250, 740));

    // Each item name is paired with the kind number the tests expect. 金额 stands for the grid and
    // has no drawn label.
    f.items = {{QStringLiteral("年"), 1},
               {QStringLiteral("月"), 2},
               {QStringLiteral("日"), 3},
               {QStringLiteral("付款行名称"), 13},
               {QStringLiteral("收款人"), 12},
               {QStringLiteral("出票人账号"), 0},
               {QStringLiteral("人民币（大写）"), 7},
               {QStringLiteral("金额"), 9},
               {QStringLiteral("用途"), 14},
               {QStringLiteral("密码"), 15},
               {QStringLiteral("备注"), 0}};

    // There are 254 tenths in an inch. At 300 dpi, px is about 1.181, so the form is
    // qRound(2716.5) = 2717 by qRound(1181.1) = 1181 pixels.
    const double px = dpi / 254.0; // pixels per tenth
    const QSize size(qRound(WidthTenths * px), qRound(HeightTenths * px));
    QImage form(size, QImage::Format_RGB32);
    form.fill(noisy ? QColor(250, 246, 228) : QColor(Qt::white));
    {
        QPainter p(&form);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(px, px);
        p.setPen(QPen(QColor(40, 40, 40), 2.5)); // a quarter millimetre
        // Width and height are taken as right − left rather than QRect's inclusive width, so each
        // outline spans exactly its coordinates in tenths.
        for (const QRect& b : f.boxes)
            p.drawRect(QRectF(b.left(), b.top(), b.right() - b.left(), b.bottom() - b.top()));
        p.drawLine(QLineF(f.underline.left(), f.underline.top(), f.underline.right(), f.underline.top()));
        QFont font(QStringLiteral("Noto Serif CJK SC"));
        font.setPixelSize(37); // 10.5 points
        p.setFont(font);
        p.setPen(Qt::black);
        for (const Label& l : labels)
            p.drawText(
                QRectF(l.at.left(), l.at.top(), l.at.right() - l.at.left(), l.at.bottom() - l.at.top()),
                Qt::AlignCenter, l.text);
        font.setPixelSize(55);
        p.setFont(font);
        p.drawText(QRectF(0, 20, WidthTenths, 70), Qt::AlignCenter, QStringLiteral("转账支票"));
    }
    // The turned image is filled with the paper colour first, so the corners the rotation uncovers
    // match the paper.
    f.image = QImage(size, QImage::Format_RGB32);
    f.image.fill(noisy ? QColor(250, 246, 228) : QColor(Qt::white));
    {
        QPainter p(&f.image);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Moving the origin to the centre and back makes the turn about the centre. Because y
        // points down, rotate(-degrees) turns the form counter-clockwise.
        p.translate(size.width() / 2.0, size.height() / 2.0);
        p.rotate(-degrees);
        p.translate(-size.width() / 2.0, -size.height() / 2.0);
        p.drawImage(0, 0, form);
    }
    if (noisy) {
        // The fixed seed gives the same noise on every run. Of each 1000 draws, 0–1 make a black
        // pixel, 2–3 a white one, and the rest shift all three channels by the same amount in
        // −12..12, clamped to 0..255.
        QRandomGenerator random(7);
        for (int y = 0; y < size.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(f.image.scanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                const int r = random.bounded(1000);
                if (r < 2) {
                    line[x] = qRgb(0, 0, 0);
                } else if (r < 4) {
                    line[x] = qRgb(255, 255, 255);
                } else {
                    const int d = random.bounded(-12, 13);
                    const QRgb c = line[x];
                    line[x] = qRgb(qBound(0, qRed(c) + d, 255), qBound(0, qGreen(c) + d, 255),
                                   qBound(0, qBlue(c) + d, 255));
                }
            }
        }
    }
    // 0.0254 metres per inch. For example, 300 dpi gives qRound(11811.02) = 11811 dots per metre.
    const int dpm = qRound(dpi / 0.0254);
    f.image.setDotsPerMeterX(dpm);
    f.image.setDotsPerMeterY(dpm);
    return f;
}

bool DrawnForm::saveWithoutResolution(const QImage& image, const QString& path) {
    if (!image.save(path, "BMP"))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    // The whole file is rewritten at its own size, so no truncation is needed.
    QByteArray data = file.readAll();
    // The info header's pixels per metre, across and down.
    std::memset(data.data() + 38, 0, 8);
    file.seek(0);
    return file.write(data) == data.size();
}
