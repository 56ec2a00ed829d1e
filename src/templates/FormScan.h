#pragma once

#include "templates/TemplateItem.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <atomic>
#include <functional>

// Reading a scanned blank form: the picture is straightened, its ruled boxes, underlines and rows
// of narrow cells are found, its printed words read, and every place a value goes becomes a
// proposed item named and typed by the words printed beside it. Nothing here touches a store; the
// operator decides which proposals become items. Lengths are in tenths of a millimetre on the
// straightened picture, whose top left corner is the form's.

struct FormScanOptions {
    int dpi = 0;       // the scan's resolution when the operator knows it; 0 = as the file states
    QSize paperTenths; // the paper's size when the file states no resolution (tenths of a mm)
    const std::atomic_bool* cancel = nullptr;  // set from another thread to stop the work
    std::function<void(int percent)> progress; // called on the working thread
};

// A row of equal narrow cells, such as an amount grid.
struct FormScanGrid {
    QRect rect; // the whole row
    int cells = 0;
    double pitch = 0;        // cell width
    bool unitLabels = false; // 亿 千 百 ... 元 角 分 printed over (or in) its cells
};

// Printed words found on the form.
struct FormScanText {
    QRect rect;
    QString text;
    double confidence = 0; // 0..1
};

struct FormScanProposal {
    TemplateItem item;     // used, named, typed, positioned; value rules from its label
    QString label;         // the printed words it was named from; empty when named by position
    double confidence = 0; // 0..1: how sure the box and its label are
};

struct FormScanResult {
    QImage picture; // the straightened scan, greyscale, carrying its resolution
    int dpi = 0;
    QSize sizeTenths;        // the form's physical size
    double skewDegrees = 0;  // the rotation that was undone (counter-clockwise positive)
    QList<QRect> boxes;      // every ruled box, cells included
    QList<QRect> underlines; // the line's centre, one tenth high
    QList<FormScanGrid> grids;
    QList<FormScanText> texts;
    QList<FormScanProposal> proposals;
};

// A scan that cannot be read as a form; the message is for the operator.
class FormScanError : public std::runtime_error {
public:
    explicit FormScanError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

namespace FormScan {

// Largest picture decoded: sides and pixel count (a 600 dpi A4 page fits).
constexpr int MaxSide = 10000;
constexpr qint64 MaxPixels = 40'000'000;

struct LoadedScan {
    QImage image;      // greyscale
    int statedDpi = 0; // the file's resolution when it lies in a scanner's range, else 0
};

// Decodes a PNG, JPEG, TIFF or BMP file to greyscale, refusing before decoding a picture larger
// than the limits. Throws FormScanError.
LoadedScan loadScan(const QString& path);

// The form on a loaded picture. The resolution is the operator's, else the stated one, else the
// one the paper size gives. Throws FormScanError for a picture without ruled lines
// ("没有找到表格线"), an unknown resolution, or when cancelled ("已取消").
FormScanResult scan(const LoadedScan& scan, const FormScanOptions& options);

// loadScan() and scan().
FormScanResult scanFile(const QString& path, const FormScanOptions& options);

// The item kind and value rules that a printed label implies, applied to the item; the name is
// the label's. Returns whether the label is one the program knows (otherwise the item stays text).
bool applyLabel(TemplateItem& item, const QString& label);

} // namespace FormScan
