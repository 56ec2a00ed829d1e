#pragma once

#include <QImage>
#include <QList>
#include <QPair>
#include <QRect>
#include <QString>

// A cheque-like blank form drawn the way a scanner would deliver it: ruled boxes with printed
// labels beside or in them, date boxes followed by 年 月 日, an amount grid of eleven cells under a
// row of unit labels, and an underline; optionally turned, noisy and on tinted paper. Lengths of
// the truth are in tenths of a millimetre on the unturned form.
struct DrawnForm {
    static constexpr int WidthTenths = 2300;
    static constexpr int HeightTenths = 1000;
    static constexpr int GridCells = 11;
    static constexpr int GridPitchTenths = 50;

    QImage image;
    QList<QRect> boxes; // every ruled box, label boxes and cells included
    QRect grid;         // the amount grid's cells (below the unit labels)
    QRect underline;    // the underline's extent, 0 high
    // Proposed item names with the stored kind number they should get, for the value boxes.
    QList<QPair<QString, int>> items;

    // Draws the form at dpi, turned by degrees (counter-clockwise) about its centre, with noise
    // (a fixed seed) and a light yellowish background when asked.
    static DrawnForm draw(int dpi, double degrees = 0, bool noisy = false);
    // Writes a BMP that states no resolution.
    static bool saveWithoutResolution(const QImage& image, const QString& path);
};
