#pragma once

#include "platform/Settings.h"

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QString>

#include <optional>

class QPainter;

// 打印机校准: a printer that puts everything a little off (its paper guide, its feed) is corrected
// once for all bills. The operator prints the calibration sheet without any correction, measures
// with a ruler where its crosshairs landed from the paper's left and top edges, and types the
// positions; the printer's offset is what moves the crosshairs back to where they were meant to be.
namespace PrinterCalibration {

// A4, the sheet's paper unless the operator gives another size (tenths of a millimetre).
constexpr int kA4Width = 2100;
constexpr int kA4Length = 2970;

// Where the crosshairs are meant to be, in tenths of a millimetre from the paper's top-left
// corner: 30 mm in from each corner, and the centre.
QList<QPoint> crosshairs(int paperWidth, int paperLength);

// Paints the sheet on a page of that paper at the printer's resolution: a millimetre ruler along
// the top and left edges, the crosshairs each labelled with its intended position in millimetres,
// the printer's name and what to do. Nothing moves it: it measures the printer as it is.
void paintSheet(QPainter& painter, int dpiX, int dpiY, int paperWidth, int paperLength,
                const QString& printer);

// The offset from the typed measurements (tenths of a millimetre; a crosshair not measured is
// left out): the mean of intended minus measured on each axis, rounded to the tenth, halves away
// from zero. Empty with the reason in *why when nothing was measured or a measurement lies more
// than 10 mm from its crosshair, which is a typing slip rather than a printer's offset.
std::optional<Settings::PrinterOffset> offsetFrom(const QList<QPoint>& intended,
                                                  const QList<std::optional<QPoint>>& measured, QString* why);

// The correction from the typed measurements, fitted by least squares: the printer is taken to put a
// point p at A p + t, A = [[a, -c], [c, d]] (a scale per axis and a small rotation), and the
// correction draws p at A⁻¹(p - t), so that it lands where it should.
//
// Scale and rotation are kept only when the measurements can tell them: at least three crosshairs
// not on one line, and the scale and rotation moving some measured crosshair by more than a ruler
// reads (0.1 mm) beyond what the offset alone does. Otherwise the correction is the offset alone,
// as offsetFrom() gives it. Empty with the reason in *why when offsetFrom() refuses, or when a
// crosshair stays more than 2 mm from the fit, which is a typing slip rather than the printer.
struct CalibrationFit {
    Settings::PrinterOffset correction;
    bool offsetOnly = true;
    // What the printer does, as measured: its scale per axis and its rotation (radians).
    double printerScaleX = 1;
    double printerScaleY = 1;
    double printerRotation = 0;
    // Per crosshair, where it was measured less where the fit puts it (tenths); empty for one not
    // measured. With the offset alone, against the offset's fit.
    QList<std::optional<QPointF>> residuals;
};
std::optional<CalibrationFit> fitFrom(const QList<QPoint>& intended,
                                      const QList<std::optional<QPoint>>& measured, QString* why);

// Where a point of the page (tenths) is drawn under the correction.
QPointF corrected(const Settings::PrinterOffset& correction, const QPointF& p);

// The rule of fitFrom() in the operator's words, for the calibration window.
QString fitRule();

// "水平 +1.5 毫米（向右），垂直 -0.7 毫米（向上）" for showing an offset before it is saved; with a
// scale or rotation, "，横向比例 100.00%，纵向比例 99.01%，旋转 0.02°" follows.
QString describe(Settings::PrinterOffset offset);

// Keeps the printer's correction (the identity clears it) with its audit entry; nothing is
// written when it is unchanged. False when the settings file cannot be written; throws StoreError
// when the entry cannot be (the correction then stays as it was).
bool save(const QString& printer, Settings::PrinterOffset offset);

} // namespace PrinterCalibration
