/*
 * Draws the calibration sheet and turns the operator's measurements of it into a printer
 * correction, all in tenths of a millimetre until dots() converts them for painting. The list from
 * crosshairs() fixes the order: the sheet numbers its marks by it and measurements are matched to
 * it by index. fitFrom() first runs offsetFrom() for the mean shift and its checks, then fits
 * scale and rotation by least squares and keeps them only when they move a crosshair by more than
 * a ruler reads. describe() words a correction for the operator and save() stores it through the
 * audit log.
 */
#include "printing/PrinterCalibration.h"

#include "store/AuditLog.h"

#include <QFont>
#include <QPainter>
#include <QPen>

#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace PrinterCalibration {

namespace {

constexpr int kMarkInset = 300;   // 30 mm from the corners
constexpr int kLargestSlip = 100; // 10 mm
constexpr int kCrossArm = 80;     // 8 mm each way
constexpr int kCrossCircle = 20;  // 2 mm radius

double dots(int tenths, int dpi) {
    return double(tenths) * dpi / 254.0;
}

QString millimetres(int tenths) {
    // The sign is written apart from the digits because -7 / 10 is 0 and would lose it; -7 gives
    // "-0.7".
    return QStringLiteral("%1%2.%3")
        .arg(tenths < 0 ? QStringLiteral("-") : QString())
        .arg(std::abs(tenths) / 10)
        .arg(std::abs(tenths) % 10);
}

QString signedMillimetres(int tenths) {
    // Zero gets no sign; a negative value already carries its minus from millimetres().
    return (tenths > 0 ? QStringLiteral("+") : QString()) + millimetres(tenths);
}

// Mean of the differences in tenths, rounded half away from zero.
int roundedMean(qint64 sum, qint64 count) {
    // Works on twice the sum so that halves round exactly: a sum of 3 over 2 gives (6 + 2) / 4 =
    // 2, and -3 gives -2. count must be positive.
    const qint64 twice = 2 * sum;
    return int(twice >= 0 ? (twice + count) / (2 * count) : -((-twice + count) / (2 * count)));
}

void ruler(QPainter& p, int dpiX, int dpiY, int length, bool across) {
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    // The pixel size is kept at 6 or more at low resolutions.
    font.setPixelSize(std::max(6, int(dots(22, dpiY))));
    p.setFont(font);
    // Every millimetre up to length inclusive gets a tick, 5 mm long at each centimetre, 3.5 mm at
    // each half and 2 mm otherwise; across uses the top edge and dpiX for positions, otherwise the
    // left edge and dpiY.
    for (int mm = 0; mm * 10 <= length; ++mm) {
        const int tick = mm % 10 == 0 ? 50 : mm % 5 == 0 ? 35 : 20;
        const double at = dots(mm * 10, across ? dpiX : dpiY);
        if (across)
            p.drawLine(QPointF(at, 0), QPointF(at, dots(tick, dpiY)));
        else
            p.drawLine(QPointF(0, at), QPointF(dots(tick, dpiX), at));
        // Centimetre labels skip zero, the corner where both rulers start.
        if (mm % 10 == 0 && mm > 0) {
            const QString label = QString::number(mm);
            if (across)
                p.drawText(QRectF(at - dots(50, dpiX), dots(55, dpiY), dots(100, dpiX), dots(30, dpiY)),
                           Qt::AlignHCenter | Qt::AlignTop, label);
            else
                p.drawText(QRectF(dots(55, dpiX), at - dots(15, dpiY), dots(100, dpiX), dots(30, dpiY)),
                           Qt::AlignLeft | Qt::AlignVCenter, label);
        }
    }
}

} // namespace

QList<QPoint> crosshairs(int paperWidth, int paperLength) {
    // Order: top-left, top-right, centre, bottom-left, bottom-right; each index plus one is the
    // number printed beside the mark and quoted in error messages.
    const int right = paperWidth - kMarkInset;
    const int bottom = paperLength - kMarkInset;
    return {{kMarkInset, kMarkInset},
            {right, kMarkInset},
            {paperWidth / 2, paperLength / 2},
            {kMarkInset, bottom},
            {right, bottom}};
}

void paintSheet(QPainter& p, int dpiX, int dpiY, int paperWidth, int paperLength, const QString& printer) {
    // save() and restore() keep the pen and fonts set here from staying on the caller's painter.
    p.save();
    QPen pen(Qt::black);
    // At least one dot wide, whatever the resolution.
    pen.setWidthF(std::max(1.0, dots(2, dpiX))); // 0.2 mm
    p.setPen(pen);
    ruler(p, dpiX, dpiY, paperWidth, true);
    ruler(p, dpiX, dpiY, paperLength, false);

    QFont label(QStringLiteral("Noto Sans CJK SC"));
    label.setPixelSize(std::max(6, int(dots(28, dpiY))));
    const QList<QPoint> marks = crosshairs(paperWidth, paperLength);
    for (int i = 0; i < marks.size(); ++i) {
        const QPointF c(dots(marks[i].x(), dpiX), dots(marks[i].y(), dpiY));
        p.drawLine(QPointF(c.x() - dots(kCrossArm, dpiX), c.y()),
                   QPointF(c.x() + dots(kCrossArm, dpiX), c.y()));
        p.drawLine(QPointF(c.x(), c.y() - dots(kCrossArm, dpiY)),
                   QPointF(c.x(), c.y() + dots(kCrossArm, dpiY)));
        p.drawEllipse(c, dots(kCrossCircle, dpiX), dots(kCrossCircle, dpiY));
        p.setFont(label);
        // Labels of the crosshairs in the right half stand to their left, so that they stay on the paper.
        const bool rightHalf = marks[i].x() > paperWidth / 2;
        const double labelWidth = dots(600, dpiX);
        const double labelLeft = rightHalf ? c.x() - dots(30, dpiX) - labelWidth : c.x() + dots(30, dpiX);
        p.drawText(QRectF(labelLeft, c.y() + dots(15, dpiY), labelWidth, dots(40, dpiY)),
                   (rightHalf ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop,
                   QStringLiteral("十字 %1：(%2, %3) 毫米")
                       .arg(i + 1)
                       .arg(millimetres(marks[i].x()), millimetres(marks[i].y())));
    }

    QFont text(QStringLiteral("Noto Sans CJK SC"));
    text.setPixelSize(std::max(6, int(dots(35, dpiY))));
    p.setFont(text);
    // The instructions start 15 mm below the top crosshairs and span the width between the two
    // inset columns.
    const QRectF block(dots(kMarkInset, dpiX), dots(kMarkInset + 150, dpiY),
                       dots(paperWidth - 2 * kMarkInset, dpiX), dots(400, dpiY));
    p.drawText(block, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("打印机校准页    打印机：%1\n"
                              "本页不做任何校准。请用直尺从纸张的左边缘和上边缘量出每个十字中心的位置"
                              "（毫米，精确到 0.1），填入“打印机校准”窗口。")
                   .arg(printer));
    p.restore();
}

std::optional<Settings::PrinterOffset>
offsetFrom(const QList<QPoint>& intended, const QList<std::optional<QPoint>>& measured, QString* why) {
    // Pairs go up to the shorter list; dx is intended minus measured, so a crosshair meant at 300
    // and measured at 315 gives -15, a shift back to the left.
    qint64 sumX = 0, sumY = 0, count = 0;
    for (int i = 0; i < intended.size() && i < measured.size(); ++i) {
        if (!measured[i])
            continue;
        const int dx = intended[i].x() - measured[i]->x();
        const int dy = intended[i].y() - measured[i]->y();
        // One slip rejects the whole set, naming that crosshair by its number.
        if (std::abs(dx) > kLargestSlip || std::abs(dy) > kLargestSlip) {
            if (why)
                *why =
                    QStringLiteral("十字 %1 量得的位置与应在的位置相差超过 10 毫米，请检查输入。").arg(i + 1);
            return std::nullopt;
        }
        sumX += dx;
        sumY += dy;
        ++count;
    }
    if (count == 0) {
        if (why)
            *why = QStringLiteral("请至少填入一个十字量得的位置。");
        return std::nullopt;
    }
    // Only the shift is given here; count is positive, as roundedMean() needs.
    return Settings::PrinterOffset{roundedMean(sumX, count), roundedMean(sumY, count)};
}

namespace {
constexpr double kReadable = 1.0;   // a ruler reads tenths of a millimetre
constexpr double kLargestMiss = 20; // 2 mm from the fit: a typing slip

// Solves the n x n system in place by Gaussian elimination with partial pivoting; false when it is
// singular.
bool solve(std::vector<std::vector<double>>& m, std::vector<double>& v) {
    const size_t n = v.size();
    for (size_t col = 0; col < n; ++col) {
        size_t pivot = col;
        for (size_t r = col + 1; r < n; ++r)
            if (std::abs(m[r][col]) > std::abs(m[pivot][col]))
                pivot = r;
        if (std::abs(m[pivot][col]) < 1e-9)
            return false;
        std::swap(m[pivot], m[col]);
        std::swap(v[pivot], v[col]);
        // Eliminates the column from every other row, above and below, so the matrix ends diagonal
        // and each unknown is its right side divided by its diagonal entry.
        for (size_t r = 0; r < n; ++r) {
            if (r == col)
                continue;
            const double f = m[r][col] / m[col][col];
            for (size_t k = col; k < n; ++k)
                m[r][k] -= f * m[col][k];
            v[r] -= f * v[col];
        }
    }
    for (size_t r = 0; r < n; ++r)
        v[r] /= m[r][r];
    return true;
}

struct Pair {
    int index;
    QPointF intended;
    QPointF measured;
};
} // namespace

QPointF corrected(const Settings::PrinterOffset& c, const QPointF& p) {
    // The same map ApplyPrinterOffset() builds in dots: [[scaleX, -rotation], [rotation, scaleY]]
    // p plus the offset.
    return {c.scaleX * p.x() - c.rotation * p.y() + c.x, c.rotation * p.x() + c.scaleY * p.y() + c.y};
}

QString fitRule() {
    return QStringLiteral(
        "计算方法：按量得的十字用最小二乘法求出打印机的偏移、横向和纵向比例以及旋转，校准时反向改正整页"
        "（包括背景）。只有量了至少三个不在一条直线上的十字，并且比例和旋转使某个十字比只改正偏移时多移动"
        "超过 0.1 毫米（直尺能读出的最小差）时，才改正比例和旋转；否则只改正偏移。"
        "下表“拟合后相差”是每个十字量得的位置与拟合结果之差（0.1 毫米）。");
}

std::optional<CalibrationFit> fitFrom(const QList<QPoint>& intended,
                                      const QList<std::optional<QPoint>>& measured, QString* why) {
    // Runs first so that its refusals hold here too and its shift is the fallback correction.
    const std::optional<Settings::PrinterOffset> offset = offsetFrom(intended, measured, why);
    if (!offset)
        return std::nullopt;
    QList<Pair> pairs;
    for (int i = 0; i < intended.size() && i < measured.size(); ++i)
        if (measured[i])
            pairs.append({i, QPointF(intended[i]), QPointF(*measured[i])});

    CalibrationFit fit;
    fit.correction = *offset;
    // Unknowns a, d, c, tx, ty of x' = a x - c y + tx, y' = c x + d y + ty; the normal equations.
    std::vector<std::vector<double>> normal(5, std::vector<double>(5, 0.0));
    std::vector<double> right(5, 0.0);
    const auto add = [&](const std::array<double, 5>& row, double value) {
        for (size_t r = 0; r < 5; ++r) {
            for (size_t k = 0; k < 5; ++k)
                normal[r][k] += row[r] * row[k];
            right[r] += row[r] * value;
        }
    };
    // Each measured crosshair adds two equations, one per axis; add() accumulates the row's outer
    // product and the row times the measured value, which builds the normal equations of the fit.
    for (const Pair& p : pairs) {
        add({p.intended.x(), 0, -p.intended.y(), 1, 0}, p.measured.x());
        add({0, p.intended.y(), p.intended.x(), 0, 1}, p.measured.y());
    }
    // Five unknowns need at least three crosshairs, and solve() also fails when they leave the
    // system singular; without a solution A stays the identity.
    const bool solvable = pairs.size() >= 3 && solve(normal, right);
    const double a = solvable ? right[0] : 1;
    const double d = solvable ? right[1] : 1;
    const double c = solvable ? right[2] : 0;
    // The offset is intended minus measured, so the printer's own shift is its negation.
    const QPointF t = solvable ? QPointF(right[3], right[4]) : QPointF(-offset->x, -offset->y);
    const auto printed = [&](const QPointF& p) {
        return QPointF(a * p.x() - c * p.y() + t.x(), c * p.x() + d * p.y() + t.y());
    };
    // How far scale and rotation move each crosshair beyond a pure shift through the same centre.
    QPointF centre;
    // The mean intended position of the measured crosshairs.
    for (const Pair& p : pairs)
        centre += p.intended / double(pairs.size());
    double beyondShift = 0;
    for (const Pair& p : pairs) {
        const QPointF v = p.intended - centre;
        // (A - I) v is what the linear part adds to a pure shift: with a = 1.002 and a crosshair
        // 750 tenths from the centre, it moves 1.5 tenths, above kReadable, so scale is kept.
        const QPointF moved((a - 1) * v.x() - c * v.y(), c * v.x() + (d - 1) * v.y());
        beyondShift = std::max(beyondShift, std::hypot(moved.x(), moved.y()));
    }
    fit.offsetOnly = !solvable || beyondShift <= kReadable;
    if (!fit.offsetOnly) {
        // Determinant of [[a, -c], [c, d]]; the inverse is [[d, c], [-c, a]] / det, whose entries
        // give the correction's scale and rotation.
        const double det = a * d + c * c;
        Settings::PrinterOffset& k = fit.correction;
        k.scaleX = d / det;
        k.scaleY = a / det;
        k.rotation = -c / det;
        // The offset that takes t back: -A⁻¹ t, to the tenth.
        k.x = qRound(-(d * t.x() + c * t.y()) / det);
        k.y = qRound(-(-c * t.x() + a * t.y()) / det);
        fit.printerScaleX = a;
        fit.printerScaleY = d;
        fit.printerRotation = c;
    }
    // One empty residual per measurement slot, so that p.index addresses them and crosshairs not
    // measured stay empty.
    for (int i = 0; i < measured.size(); ++i)
        fit.residuals << std::optional<QPointF>();
    // The crosshair farthest from the fit is the one that was mistyped.
    int worst = -1;
    double worstMiss = 0;
    for (const Pair& p : pairs) {
        const QPointF expected =
            fit.offsetOnly ? p.intended - QPointF(offset->x, offset->y) : printed(p.intended);
        const QPointF r = p.measured - expected;
        fit.residuals[p.index] = r;
        // Strictly greater, so among equal misses the first crosshair is named.
        if (std::hypot(r.x(), r.y()) > worstMiss) {
            worstMiss = std::hypot(r.x(), r.y());
            worst = p.index;
        }
    }
    // kLargestMiss is 20 tenths, 2 mm; the message shows the miss in millimetres with one decimal.
    if (worstMiss > kLargestMiss) {
        if (why)
            *why = QStringLiteral("十字 %1 量得的位置与其他十字不一致（相差 %2 毫米），请检查输入。")
                       .arg(worst + 1)
                       .arg(worstMiss / 10, 0, 'f', 1);
        return std::nullopt;
    }
    return fit;
}

QString describe(Settings::PrinterOffset offset) {
    // Positive x reads as right and positive y as down; zero gets no direction.
    const auto direction = [](int v, const QString& positive, const QString& negative) {
        return v == 0 ? QString() : QStringLiteral("（%1）").arg(v > 0 ? positive : negative);
    };
    QString text = QStringLiteral("水平 %1 毫米%2，垂直 %3 毫米%4")
                       .arg(signedMillimetres(offset.x),
                            direction(offset.x, QStringLiteral("向右"), QStringLiteral("向左")),
                            signedMillimetres(offset.y),
                            direction(offset.y, QStringLiteral("向下"), QStringLiteral("向上")));
    // A rotation that shows as 0.00 shows without a sign.
    const double degrees =
        std::abs(offset.rotation) * 180 / M_PI < 0.005 ? 0.0 : offset.rotation * 180 / M_PI;
    if (!offset.offsetOnly())
        text += QStringLiteral("，横向比例 %1%，纵向比例 %2%，旋转 %3°")
                    .arg(offset.scaleX * 100, 0, 'f', 2)
                    .arg(offset.scaleY * 100, 0, 'f', 2)
                    .arg(degrees, 0, 'f', 2);
    return text;
}

bool save(const QString& printer, Settings::PrinterOffset offset) {
    const Settings::PrinterOffset before = Settings::printerOffset(printer);
    // An unchanged correction returns true without writing or logging anything.
    if (before == offset)
        return true;
    const auto shown = [](const Settings::PrinterOffset& o) {
        // The default PrinterOffset reads as "未校准" on either side of the arrow.
        return o == Settings::PrinterOffset{} ? QStringLiteral("未校准") : describe(o);
    };
    // The first lambda writes the new correction; the second writes back the one read above.
    return AuditLog::changeSetting(
        QStringLiteral("打印机校准：%1").arg(printer),
        QStringLiteral("%1 → %2").arg(shown(before), shown(offset)),
        [&] { return Settings::setPrinterOffset(printer, offset); },
        [&] { Settings::setPrinterOffset(printer, before); });
}

} // namespace PrinterCalibration
