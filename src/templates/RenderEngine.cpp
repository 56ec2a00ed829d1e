/*
 * Turns an item's frame in tenths of a millimetre into pixels and draws its value there.
 * ItemPixelBox scales the frame, and AlignTextRect measures the text and places its rect in the
 * box by alignment. A drawer then puts it down: flowing text left to right from the top, other
 * text right to left from the bottom right, grid amounts right-aligned with their currency sign
 * before them, and date digits in two-character units. DrawItemValue sets the font, picks the
 * drawer and, on raster canvases, replays what an identical earlier call drew. The preview
 * functions draw sample values and coloured frames.
 */
#include "templates/RenderEngine.h"

#include "templates/FontText.h"
#include "templates/GlyphCache.h"
#include "templates/TextAlignment.h"

#include <QGlyphRun>
#include <QHash>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

using namespace GlyphCache;

namespace {

int toZero(double v) {
    // Truncates toward zero, unlike flooring: -2.5 gives -2.
    return static_cast<int>(std::trunc(v));
}

// ceil(a * dpi / 254) exactly, for either sign of a.
int scaleUp(qint64 a, int dpi) {
    // Division truncates toward zero, so only a positive remainder is rounded up. For example, 10
    // tenths at 300 dpi is 3000 / 254, which is 11 rest 206, giving 12; -10 gives -11, already the
    // ceiling of -11.8.
    const qint64 n = a * dpi;
    qint64 q = n / 254;
    if (n % 254 != 0 && n > 0)
        ++q;
    return static_cast<int>(q);
}

double spacingPixels(int spacing, int dpi) {
    // Converts tenths of a millimetre to pixels, kept fractional so that per-character sums lose
    // nothing: 10 at 254 dpi is 10.0 pixels.
    return spacing == 0 ? 0.0 : spacing * static_cast<double>(dpi) / 254.0;
}

// Lines split at CR LF, CR or LF; a break at the very end adds no empty line.
QStringList splitLines(const QString& text) {
    QStringList lines;
    int start = 0;
    int i = 0;
    // "a\r\nb\n" gives two lines, "a" and "b": the CR LF pair is one break and the final LF only
    // ends "b". An empty text gives no lines, and "\n\n" gives two empty ones.
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines << text.mid(start, i - start);
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
        ++i;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

// Blanks and control characters at both ends; an ideographic space is text.
QString trimBlanks(const QString& text) {
    int b = 0;
    int e = text.size();
    // Every code unit up to 0x20 counts as blank, so tabs and line breaks at either end are
    // trimmed too.
    while (b < e && text.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && text.at(e - 1).unicode() <= 0x20)
        --e;
    return text.mid(b, e - b);
}

double advanceOf(const Metrics& m, double e, const QString& text) {
    // With no spacing the text is measured as one piece. With spacing, each character is measured
    // alone and followed by the spacing, the last one included, so "ab" with 2 pixels of spacing
    // is width(a) + width(b) + 4.
    if (e == 0.0)
        return m.width(text);
    double sum = 0;
    for (const Character& c : charactersOf(text))
        sum += m.width(c.code) + e;
    return sum;
}

// The same for one character.
double advanceOf(const Metrics& m, double e, const Character& c) {
    return m.width(c.code) + e;
}

bool isDigitPairs(ItemType t) {
    return t == ItemType::MonthDayTime || t == ItemType::YearMonthDay;
}

// Two-character units of a digit-pair text, each with its suffix when printSuffix is set.
QStringList digitPairUnits(const QString& text, const QStringList& suffixes, bool printSuffix) {
    const Characters cs = charactersOf(text);
    QStringList units;
    // "991231" as year-month-day with printSuffix gives "99年", "12月", "31日". An odd count leaves a
    // last unit of one character, as "12345" gives "12", "34", "5".
    for (int k = 0; 2 * k < cs.size(); ++k) {
        QString unit = text.mid(cs.at(2 * k).at, cs.at(2 * k).length);
        if (2 * k + 1 < cs.size())
            unit += QStringView(text).mid(cs.at(2 * k + 1).at, cs.at(2 * k + 1).length);
        // Extra groups beyond the suffixes are still drawn, so that no digit is lost.
        if (printSuffix && k < suffixes.size())
            unit += suffixes.at(k);
        units << unit;
    }
    return units;
}

} // namespace

Advance TextAdvance(int spacing, QPainter& painter, int dpi, const QString& text) {
    const Metrics m(painter);
    // Returns the advance together with the spacing in pixels it was computed with.
    const double e = spacingPixels(spacing, dpi);
    return {advanceOf(m, e, text), e};
}

PixelRect ItemPixelBox(const TemplateItem& item, int dpiX, int dpiY) {
    PixelRect r;
    // Right and bottom add the rounded-up size to the rounded-up origin rather than scaling the
    // far edge, so frames of equal size always get equal pixel sizes.
    r.left = scaleUp(item.left, dpiX);
    r.top = scaleUp(item.top, dpiY);
    r.right = r.left + scaleUp(item.width, dpiX);
    r.bottom = r.top + scaleUp(item.height, dpiY);
    return r;
}

PixelRect AlignTextRect(const TemplateItem& item, int dpi, const QString& text, const PixelRect& box,
                        QPainter& painter) {
    const Metrics m(painter);
    const double e = spacingPixels(item.spacing, dpi);
    const double boxWidth = box.right - box.left;
    const QStringList lines = splitLines(text);
    const int n = static_cast<int>(lines.size());
    const QStringList suffixes = DigitPairSuffixes(item.type);

    // H and W are the height and width the text takes when wrapped at the box width: each explicit
    // line starts one line height, and each unit that overflows starts another.
    double H = 0;
    double W = 0;
    for (const QString& line : lines) {
        H += m.height();
        double w = 0;
        const auto fit = [&](double advance) {
            // A unit that does not fit starts a new line even on an empty line, so a unit wider
            // than the box adds a line's height.
            if (w + advance <= boxWidth) {
                w += advance;
            } else {
                W = std::max(W, w);
                w = advance;
                H += m.height();
            }
        };
        if (isDigitPairs(item.type)) {
            for (const QString& unit : digitPairUnits(line, suffixes, item.printSuffix))
                fit(m.width(unit) + e);
        } else {
            for (const Character& c : charactersOf(line))
                fit(advanceOf(m, e, c));
        }
        W = std::max(W, w);
    }
    W += 1.0;

    PixelRect r = box;
    const double bw = box.right - box.left;
    const double bh = box.bottom - box.top;
    // Centre and Right move the rect only when the box is wider than the text; otherwise it keeps
    // the box's edges, while Left always sets the right edge from W. For a box at 0 that is 100
    // wide, with W 40.5, centred: left is 29.75 truncated to 29, and right is 69.5 truncated to
    // 69.
    switch (TextAlignment::horizontal(item.alignment)) {
    case TextAlignment::Horizontal::Centre:
        if (bw > W) {
            r.left = toZero(box.left + (bw - W) * 0.5);
            r.right = toZero(r.left + W);
        }
        break;
    case TextAlignment::Horizontal::Left:
        r.left = box.left;
        r.right = toZero(box.left + W);
        break;
    case TextAlignment::Horizontal::Right:
        if (bw > W) {
            r.left = toZero(box.right - W);
            r.right = toZero(r.left + W);
        }
        break;
    case TextAlignment::Horizontal::None:
        break;
    }
    switch (TextAlignment::vertical(item.alignment)) {
    case TextAlignment::Vertical::Centre:
        if (bh > H) {
            r.top = toZero(box.top + (bh - H) * 0.5);
            r.bottom = toZero(r.top + H);
        }
        break;
    case TextAlignment::Vertical::Top:
        r.top = box.top;
        r.bottom = toZero(box.top + H);
        break;
    case TextAlignment::Vertical::Bottom:
        if (bh > H) {
            r.top = toZero(box.top + bh - H);
            r.bottom = toZero(r.top + H);
        }
        break;
    case TextAlignment::Vertical::None:
        break;
    }
    // Left and Top set the far edge from the text even when the text is larger than the box; the
    // rect is cut back here so it never reaches past the box's right or bottom.
    r.right = std::min(r.right, box.right);
    r.bottom = std::min(r.bottom, box.bottom);
    // Several lines aligned to the top or bottom are spread over the box by DrawFlowText.
    if (n >= 2 && item.alignment >= 3 && item.alignment <= 8) {
        r.top = box.top;
        r.bottom = box.bottom;
    }
    return r;
}

void LayoutItem(TemplateItem& item, const QString& text, int dpiX, int dpiY, QPainter& painter) {
    // The font is set before AlignTextRect, because Metrics measures with the painter's current
    // font.
    SetCanvasFont(painter, item.font);
    item.box = ItemPixelBox(item, dpiX, dpiY);
    item.textRect = AlignTextRect(item, dpiX, text, item.box, painter);
}

QString WrapToBox(const TemplateItem& item, int dpi, const QString& text, const PixelRect& box,
                  QPainter& painter) {
    const Metrics m(painter);
    const double e = spacingPixels(item.spacing, dpi);
    const double boxWidth = box.right - box.left;
    const QString crlf = QStringLiteral("\r\n");
    QString out;
    // Every line, the last included, ends in CR LF, and one more closes the text, so callers trim
    // it. For example, "ab" in a box as wide as one character gives "a\r\nb\r\n\r\n".
    for (const QString& line : splitLines(text)) {
        QString current;
        double w = 0;
        for (const Character& c : charactersOf(line)) {
            const double advance = advanceOf(m, e, c);
            // A character wider than the box gets a line of its own, without an empty one before.
            if (w + advance > boxWidth && !current.isEmpty()) {
                out += current + crlf;
                current.clear();
                w = 0;
            }
            current += QStringView(line).mid(c.at, c.length);
            w += advance;
        }
        out += current + crlf;
    }
    return out + crlf;
}

void DrawFlowText(QPainter& painter, const QString& text, int alignment, int dpi, int spacing,
                  const PixelRect& rect) {
    const Metrics m(painter);
    CharacterPainter pen(painter, m);
    const double e = spacingPixels(spacing, dpi);
    // The text is trimmed first, so leading or trailing breaks start no empty line.
    const QStringList lines = splitLines(trimBlanks(text));
    const int n = static_cast<int>(lines.size());
    const double L = m.height();
    const int indent = TextAlignment::indent(alignment, e);
    double x = rect.left;
    int y = rect.top;
    int step = toZero(L);
    int shift = 0;
    // Two or more lines aligned to the top or bottom share the rect's height equally, and bottom
    // alignment puts each line at the foot of its share. For example, 90 pixels, 3 lines and a
    // line height of 20 give step 30 and shift 10.
    if (n >= 2) {
        const auto v = TextAlignment::vertical(alignment);
        if (v == TextAlignment::Vertical::Top) {
            step = (rect.bottom - rect.top) / n;
        } else if (v == TextAlignment::Vertical::Bottom) {
            step = (rect.bottom - rect.top) / n;
            shift = toZero(step - L);
        }
    }
    // A share smaller than a line, as with many lines in a low rect, steps by the line height
    // instead, so lines never overlap.
    if (step < L)
        step = toZero(L);
    y += shift;

    for (const QString& line : lines) {
        for (const Character& c : charactersOf(line)) {
            const double advance = advanceOf(m, e, c);
            if (x + advance > rect.right) {
                x = rect.left;
                y += step;
            }
            // Also after an explicit line break: text that does not fit is cut at the bottom.
            if (y > rect.bottom)
                return;
            // Characters are placed by their top, so a line whose top lies within the rect is
            // drawn whole even where it reaches below.
            pen.draw(toZero(x) + indent, y, c, line);
            x += advance;
        }
        x = rect.left;
        y += step;
    }
}

void DrawReverseText(QPainter& painter, const QString& text, const QString& prefix, int alignment, int dpi,
                     int spacing, const PixelRect& rect) {
    const Metrics m(painter);
    CharacterPainter pen(painter, m);
    const double e = spacingPixels(spacing, dpi);
    const int indent = TextAlignment::indent(alignment, e);
    const int h = m.height();
    // Drawing starts at the bottom right, each line's last character first. A line reaching the
    // left edge wraps to the right edge one line higher, and drawing stops once a character would
    // sit above the rect.
    double x = rect.right;
    int y = rect.bottom;
    int r = rect.right;
    double lastAdvance = 0;
    bool drewAny = false;

    for (const QString& line : splitLines(text)) {
        const Characters cs = charactersOf(line);
        for (auto it = cs.crbegin(); it != cs.crend(); ++it) {
            const double advance = advanceOf(m, e, *it);
            // r is the right edge of the character being drawn. With the right edge at 100 and
            // characters 10 wide, "ab" puts b at 90 and a at 80 and leaves r at 90, which is where
            // the line above then ends.
            r = toZero(x);
            if (x - advance < rect.left) {
                x = rect.right;
                r = rect.right;
                y = y - h;
            }
            if (y < rect.top)
                return;
            pen.draw(toZero(x - advance) + indent, y - h, *it, line);
            x -= advance;
            lastAdvance = advance;
            drewAny = true;
        }
        // The next (higher) line continues where this one ended.
        x = r;
        y = y - h;
    }

    if (prefix.isEmpty())
        return;
    // After figures, this undoes the last step up and moves one character left of r, so the prefix
    // ends where the first figure starts: at 80 in the example, on the same line.
    if (drewAny) {
        y = y + h;
        x -= lastAdvance;
    } else {
        x = rect.right;
        y = rect.bottom;
    }
    const double prefixAdvance = m.width(prefix);
    // A prefix that does not fit goes to the right end of the line above, and is dropped when that
    // line would lie above the rect.
    if (x - prefixAdvance < rect.left) {
        x = rect.right;
        y = y - h;
    }
    if (y - h >= rect.top)
        pen.draw(toZero(x - prefixAdvance), y - h, prefix);
}

namespace {
// Where the figures of a grid text start: before that stands its currency sign.
qsizetype firstFigure(const QString& text) {
    qsizetype first = 0;
    while (first < text.size() && !(text.at(first) >= QLatin1Char('0') && text.at(first) <= QLatin1Char('9')))
        ++first;
    return first;
}
} // namespace

void DrawGridAmount(QPainter& painter, const QString& text, int alignment, int dpi, int spacing,
                    const PixelRect& rect) {
    // For "Can$2391" the first digit is at 4, so "2391" is drawn right-aligned and "Can$" just
    // left of it. A text without digits is all prefix and is drawn at the bottom right.
    const qsizetype first = firstFigure(text);
    DrawReverseText(painter, text.mid(first), text.left(first), alignment, dpi, spacing, rect);
}

void DrawDigitPairs(QPainter& painter, const QString& text, const QStringList& suffixes, bool printSuffix,
                    int alignment, int dpi, int spacing, const PixelRect& rect) {
    const Metrics m(painter);
    CharacterPainter pen(painter, m);
    const double e = spacingPixels(spacing, dpi);
    const int indent = TextAlignment::indent(alignment, e);
    // Units are measured whole and laid left to right from the top left; they wrap at the right
    // edge one line height down and stop below the rect.
    double x = rect.left;
    int y = rect.top;
    const int step = m.height();
    for (const QString& unit : digitPairUnits(trimBlanks(text), suffixes, printSuffix)) {
        const double advance = m.width(unit) + e;
        if (x + advance > rect.right) {
            x = rect.left;
            y += step;
        }
        if (y > rect.bottom)
            return;
        pen.draw(toZero(x) + indent, y, unit);
        x += advance;
    }
}

QStringList DigitPairSuffixes(ItemType type) {
    if (type == ItemType::MonthDayTime)
        return {QStringLiteral("月"), QStringLiteral("日"), QStringLiteral("时"), QStringLiteral("分")};
    if (type == ItemType::YearMonthDay)
        return {QStringLiteral("年"), QStringLiteral("月"), QStringLiteral("日")};
    return {};
}

namespace {
// Whether every line of the text, drawn right to left from the rectangle's right edge as
// DrawReverseText draws it, stays on its line.
bool reverseFits(const Metrics& m, double e, const QString& text, const PixelRect& rect) {
    // Only the width of each line is checked, not how many lines the rect holds.
    for (const QString& line : splitLines(text)) {
        double x = rect.right;
        const Characters cs = charactersOf(line);
        for (auto it = cs.crbegin(); it != cs.crend(); ++it) {
            const double advance = advanceOf(m, e, *it);
            if (x - advance < rect.left)
                return false;
            x -= advance;
        }
    }
    return true;
}

// Flowing text may break into lines where the box holds them; breaking more lines than it holds
// puts text below the box.
bool flowFits(QPainter& painter, const TemplateItem& item, const QString& text, const PixelRect& box,
              int dpi) {
    // The text fits when wrapping adds no lines to the text's own, or when all wrapped lines stack
    // within the box: 4 lines of 20 pixels fit a box 80 high.
    const qsizetype lines = splitLines(trimBlanks(WrapToBox(item, dpi, text, box, painter))).size();
    return lines <= splitLines(trimBlanks(text)).size() ||
           lines * Metrics(painter).height() <= box.bottom - box.top;
}

// Draws in whole points smaller until the text fits or the smallest size is reached; a single line
// keeps the baseline it had at the item's own size. wrapped and rect become those of the smaller
// size; the painter keeps the smaller font.
void shrinkToFit(QPainter& painter, const TemplateItem& item, const QString& text, const PixelRect& box,
                 int dpi, QString& wrapped, PixelRect& rect) {
    // Each pass is at least one point smaller: from 12 it tries 11, 10 and so on, stopping at the
    // first size that fits or at kSmallestShrunkSize, which is then used whether it fits or not.
    const QFont own = painter.font();
    int size = own.pointSize();
    if (size <= kSmallestShrunkSize)
        return;
    QFont font = own;
    do {
        font.setPointSize(--size);
        painter.setFont(font);
    } while (size > kSmallestShrunkSize && !ValueFitsBox(painter, item, text, box, dpi));
    wrapped = trimBlanks(WrapToBox(item, dpi, text, box, painter));
    rect = AlignTextRect(item, dpi, wrapped, box, painter);
    if (splitLines(wrapped).size() != 1)
        return;
    // Where one line of the item's own size stands.
    painter.setFont(own);
    // A one-space text in the item's own font gives where one line would stand. The smaller rect
    // moves by the difference in baselines, so 50 against 46.4 moves it 4 pixels down.
    const double ownBaseline =
        AlignTextRect(item, dpi, QStringLiteral(" "), box, painter).top + Metrics(painter).ascent();
    painter.setFont(font);
    const int shift = qRound(ownBaseline - (rect.top + Metrics(painter).ascent()));
    rect.top += shift;
    rect.bottom += shift;
}

void drawItemValueMeasured(QPainter& painter, const TemplateItem& item, const QString& text,
                           const PixelRect& box, int dpi) {
    const int a = item.alignment;
    // Grid kinds draw in the whole box, since they align from its right edge. Digit pairs and
    // non-flowing text draw in the aligned rect, and flowing text is wrapped first and aligned as
    // wrapped.
    switch (item.type) {
    case ItemType::AmountGrid:
    case ItemType::DigitGrid:
        DrawGridAmount(painter, text, a, dpi, item.spacing, box);
        return;
    case ItemType::MonthDayTime:
    case ItemType::YearMonthDay:
        DrawDigitPairs(painter, text, DigitPairSuffixes(item.type), item.printSuffix, a, dpi, item.spacing,
                       AlignTextRect(item, dpi, text, box, painter));
        return;
    default:
        break;
    }
    if (ItemTypes::isFlowText(item.type)) {
        QString wrapped = trimBlanks(WrapToBox(item, dpi, text, box, painter));
        PixelRect rect = AlignTextRect(item, dpi, wrapped, box, painter);
        if (ShrinkableItem(item) && !flowFits(painter, item, text, box, dpi)) {
            const QFont own = painter.font();
            shrinkToFit(painter, item, text, box, dpi, wrapped, rect);
            DrawFlowText(painter, wrapped, a, dpi, item.spacing, rect);
            // shrinkToFit leaves the smaller font on the painter; the item's own font is put back
            // here.
            painter.setFont(own);
            return;
        }
        DrawFlowText(painter, wrapped, a, dpi, item.spacing, rect);
    } else {
        DrawReverseText(painter, text, QString(), a, dpi, item.spacing,
                        AlignTextRect(item, dpi, text, box, painter));
    }
}

// Everything the drawing of an item's value depends on: the canvas font and resolution, the kind of
// canvas, the item's drawing parameters, its value and its box.
QString drawKey(const QPainter& painter, const TemplateItem& item, const QString& text, const PixelRect& box,
                int dpi) {
    const QPaintDevice* device = painter.device();
    const QPaintEngine* engine = painter.paintEngine();
    QString key = painter.font().key();
    for (int v : {device ? device->devType() : 0, device ? device->logicalDpiX() : 0,
                  device ? device->logicalDpiY() : 0, engine ? int(engine->type()) : -1,
                  ItemTypes::index(item.type), int(item.alignment), int(item.spacing), int(item.printSuffix),
                  int(ShrinkableItem(item)), box.left, box.top, box.right, box.bottom, dpi})
        key += QLatin1Char('|') + QString::number(v);
    return key + QLatin1Char('|') + text;
}
} // namespace

void DrawItemValue(QPainter& painter, const TemplateItem& item, const QString& text, const PixelRect& box,
                   int dpi) {
    SetCanvasFont(painter, item.font);
    // Pages printed or written to a file carry values of their own, bill after bill: keeping what
    // they drew would only cost time and memory.
    const QPaintEngine* engine = painter.paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) {
        drawItemValueMeasured(painter, item, text, box, dpi);
        return;
    }
    // Redrawing a bill on screen draws mostly the same values again: those are replayed as they
    // were drawn.
    thread_local QHash<QString, DrawList> drawn;
    // Replayed runs and texts carry their final positions, so the key holds the box and everything
    // else that moves or changes them.
    const QString key = drawKey(painter, item, text, box, dpi);
    const auto it = drawn.constFind(key);
    if (it != drawn.cend()) {
        for (const QGlyphRun& run : it->runs)
            painter.drawGlyphRun(QPointF(0, 0), run);
        for (const auto& [at, t] : it->texts)
            painter.drawText(at, t);
        return;
    }
    DrawList list;
    // While this points at the list, every CharacterPainter on the thread also records into it. It
    // is reset on both paths, so a throw leaves no pointer to the destroyed list.
    recording() = &list;
    try {
        drawItemValueMeasured(painter, item, text, box, dpi);
    } catch (...) {
        recording() = nullptr;
        throw;
    }
    recording() = nullptr;
    // Past 20000 entries everything is dropped at once rather than evicted one by one.
    if (drawn.size() >= 20000)
        drawn.clear();
    drawn.insert(key, list);
}

bool ValueFitsBox(QPainter& painter, const TemplateItem& item, const QString& text, const PixelRect& box,
                  int dpi) {
    const double e = spacingPixels(item.spacing, dpi);
    // Grid kinds check only the figures against the whole box, and digit pairs always count as
    // fitting. Flowing text uses flowFits, and other text is checked in its aligned rect.
    switch (item.type) {
    case ItemType::AmountGrid:
    case ItemType::DigitGrid:
        return reverseFits(Metrics(painter), e, text.mid(firstFigure(text)), box);
    case ItemType::MonthDayTime:
    case ItemType::YearMonthDay:
        return true;
    default:
        break;
    }
    if (ItemTypes::isFlowText(item.type))
        return flowFits(painter, item, text, box, dpi);
    return reverseFits(Metrics(painter), e, text, AlignTextRect(item, dpi, text, box, painter));
}

int GridCellCount(QPainter& painter, const TemplateItem& item, const PixelRect& box, int dpi) {
    const Metrics m(painter);
    // Cells are as wide as a '0' plus spacing and are counted from the right edge while a whole
    // one fits, up to 100. For example, a box 95 wide with 10-pixel cells holds 9.
    const double step = m.width(char32_t('0')) + spacingPixels(item.spacing, dpi);
    if (step <= 0)
        return 0;
    int cells = 0;
    for (double x = box.right; x - step >= box.left && cells < 100; x -= step)
        ++cells;
    return cells;
}

bool ShrinkableItem(const TemplateItem& item) {
    return ItemTypes::isFlowText(item.type) && ShrinksToFit(item.font);
}

void drawByKind(QPainter& painter, const TemplateItem& item, const QString& text, const PixelRect& rect,
                int dpi) {
    const int a = item.alignment;
    // The given rect is used as is for every kind; DigitGrid has no case of its own and is drawn
    // by the default branch.
    switch (item.type) {
    case ItemType::AmountGrid:
        DrawGridAmount(painter, text, a, dpi, item.spacing, rect);
        break;
    case ItemType::MonthDayTime:
    case ItemType::YearMonthDay:
        DrawDigitPairs(painter, text, DigitPairSuffixes(item.type), item.printSuffix, a, dpi, item.spacing,
                       rect);
        break;
    default:
        if (ItemTypes::isFlowText(item.type))
            DrawFlowText(painter, text, a, dpi, item.spacing, rect);
        else
            DrawReverseText(painter, text, QString(), a, dpi, item.spacing, rect);
        break;
    }
}

QString PreviewText(const TemplateItem& item) {
    const auto suffixed = [&item](const char* text, const char* suffix) {
        // The suffix is added only when printSuffix is set.
        return QString::fromUtf8(text) + (item.printSuffix ? QString::fromUtf8(suffix) : QString());
    };
    switch (item.type) {
    case ItemType::YearCapital:
        return suffixed("贰零零柒", "年");
    case ItemType::MonthCapital:
        return suffixed("壹拾壹", "月");
    case ItemType::DayCapital:
        return suffixed("壹拾壹", "日");
    case ItemType::Year:
        return suffixed("2007", "年");
    case ItemType::Month:
        return suffixed("12", "月");
    case ItemType::Day:
        return suffixed("31", "日");
    case ItemType::AmountCapital:
        return QStringLiteral("加元贰佰叁拾玖亿壹仟贰佰叁拾肆万伍仟陆佰柒拾捌元玖角玖分");
    case ItemType::AmountFigures:
        return QStringLiteral("Can$23,912,345,678.99");
    case ItemType::AmountGrid:
        return QStringLiteral("Can$2391234567899");
    case ItemType::CheckBox:
        return QStringLiteral("√");
    case ItemType::DigitGrid:
        return QStringLiteral("12345678901234567890");
    case ItemType::MonthDayTime:
        return QStringLiteral("12312359");
    case ItemType::YearMonthDay:
        return QStringLiteral("991231");
    default:
        return item.name;
    }
}

void PreviewLayout(TemplateItem& item, QPainter& painter, int dpi) {
    if (!item.printed && !item.showInput)
        return;
    LayoutItem(item, PreviewText(item), dpi, dpi, painter);
    // Grid kinds are drawn in their whole box, as DrawGridAmount right-aligns within it.
    if (item.type == ItemType::AmountGrid || item.type == ItemType::DigitGrid)
        item.textRect = item.box;
    item.box = item.box.adjusted(previewMargin(item));
}

int previewMargin(const TemplateItem& item) {
    const int t = ItemTypes::index(item.type);
    return t >= 1 && t <= 11 ? 1 : 0;
}

PixelRect previewFrame(const TemplateItem& item, int dpi) {
    return ItemPixelBox(item, dpi, dpi).adjusted(previewMargin(item));
}

void PreviewItem(TemplateItem& item, QPainter& painter, int dpi) {
    if (!item.printed && !item.showInput)
        return;
    PreviewLayout(item, painter, dpi);
    SetCanvasFont(painter, item.font);
    painter.save();
    // A pen width of 0 is Qt's cosmetic pen, one pixel wide on any canvas.
    painter.setPen(QPen(PreviewColour(item), 0));
    drawByKind(painter, item, PreviewText(item), item.textRect, dpi);
    painter.restore();
    DrawPreviewFrame(painter, item);
}

QColor PreviewColour(const TemplateItem& item) {
    // Printed items are red, all others green.
    return item.printed ? QColor(255, 0, 0) : QColor(0, 255, 0);
}

void DrawPreviewFrame(QPainter& painter, const TemplateItem& item) {
    painter.save();
    const PixelRect& b = item.box;
    painter.setPen(QPen(PreviewColour(item), 1, Qt::SolidLine, Qt::SquareCap));
    painter.drawLine(b.left, b.top, b.right, b.top);
    painter.drawLine(b.right, b.top, b.right, b.bottom);
    painter.drawLine(b.right, b.bottom, b.left, b.bottom);
    painter.drawLine(b.left, b.bottom, b.left, b.top);
    painter.restore();
}
