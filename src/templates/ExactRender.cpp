/*
 * Lays out and draws item values on the exact route, measuring text by font design metrics shaped
 * once at a 1000-pixel reference size and scaled to any device resolution. layOut chooses a size
 * (stepping down for shrinkable items that do not fit), cuts the text into pieces, wraps them into
 * rows and places the rows in the box; RunPainter turns the placed pieces into glyph runs. Design
 * fonts are cached per thread by font key, and each caches its characters as they are first
 * shaped. The public functions convert item boxes from tenths of a millimetre to device units,
 * test fit, count grid cells, report line boxes and choose between the classic and exact preview
 * by placement.
 */
#include "templates/ExactRender.h"

#include "templates/RenderEngine.h"
#include "templates/TextAlignment.h"

#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Characters are shaped at this pixel size, where design metrics come out in thousandths of an
// em at least; every size drawn is scaled from there, so no size is rounded to whole pixels.
constexpr double kReferencePixels = 1000;
// Lengths closer than this (device units) count as equal, so that a text exactly as wide as its
// box stays on one line whatever the last bit of floating point says.
constexpr double kSlack = 1e-6;

// A character may shape into several glyphs, possibly from a fallback font, so each glyph keeps
// its own raw font.
struct DesignGlyph {
    QRawFont font; // at the reference size
    quint32 index;
    QPointF offset; // from the character's origin on the baseline, in ems
};

struct DesignCharacter {
    QList<DesignGlyph> glyphs;
    double advance = 0; // ems
};

// A font measured by its design: ascent, descent and advances in ems, for any size.
class DesignFont {
public:
    // The font must already be at the reference pixel size (designFont sets it), so dividing by
    // 1000 gives ems: an ascent of 880 px is 0.88 em.
    explicit DesignFont(const QFont& font) : m_font(font) {
        const QRawFont raw = QRawFont::fromFont(m_font);
        m_ascent = raw.ascent() / kReferencePixels;
        m_descent = raw.descent() / kReferencePixels;
    }
    double ascent() const { return m_ascent; }
    double descent() const { return m_descent; }
    bool underline() const { return m_font.underline(); }
    bool strikeOut() const { return m_font.strikeOut(); }

    // Each code point is shaped on first use and kept for the font's lifetime.
    const DesignCharacter& character(char32_t code) {
        auto it = m_characters.constFind(code);
        if (it == m_characters.cend())
            it = m_characters.insert(code, shape(code));
        return it.value();
    }

private:
    DesignCharacter shape(char32_t code) const {
        // A code point outside the basic plane needs a surrogate pair, which fromUcs4 builds.
        const QString text = code < 0x10000 ? QString(QChar(char16_t(code))) : QString::fromUcs4(&code, 1);
        QTextLayout layout(text, m_font);
        QTextOption option;
        option.setUseDesignMetrics(true);
        layout.setTextOption(option);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        DesignCharacter c;
        // A character that yields no line keeps no glyphs and zero advance.
        if (!line.isValid())
            return c;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            const QRawFont font = run.rawFont();
            const QList<quint32> indexes = run.glyphIndexes();
            const QList<QPointF> positions = run.positions();
            // Design advances of each glyph, taken separately, so the character's width does not
            // depend on hinting at the reference size.
            const QList<QPointF> advances = font.advancesForGlyphIndexes(
                indexes, QRawFont::SeparateAdvances | QRawFont::UseDesignMetrics);
            for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i) {
                c.glyphs.append(
                    {font, indexes.at(i), (positions.at(i) - QPointF(0, line.ascent())) / kReferencePixels});
                if (i < advances.size())
                    c.advance += advances.at(i).x() / kReferencePixels;
            }
        }
        return c;
    }

    QFont m_font;
    double m_ascent = 0;
    double m_descent = 0;
    QHash<char32_t, DesignCharacter> m_characters;
};

// The design font of a font text's face and styles, kept for the thread's lifetime.
std::shared_ptr<DesignFont> designFont(const QFont& face) {
    // Fonts are used per thread, hence thread_local. The key comes from the reference font, so the
    // same face and styles at any point size share one entry.
    thread_local QHash<QString, std::shared_ptr<DesignFont>> fonts;
    QFont reference = face;
    reference.setPixelSize(int(kReferencePixels));
    reference.setHintingPreference(QFont::PreferNoHinting);
    const QString key = reference.key();
    auto it = fonts.find(key);
    if (it == fonts.end()) {
        // The whole cache is dropped at 64 entries; any Sized still holding a dropped font keeps
        // it alive through its shared_ptr.
        if (fonts.size() >= 64)
            fonts.clear();
        it = fonts.insert(key, std::make_shared<DesignFont>(reference));
    }
    return it.value();
}

struct Character {
    char32_t code;
    QString text;
};

// A high surrogate followed by a low one becomes one code point; a lone surrogate stands as its
// own character with its 16-bit value.
QList<Character> charactersOf(const QString& text) {
    QList<Character> out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append({QChar::surrogateToUcs4(c, text.at(i + 1)), text.mid(i, 2)});
            ++i;
        } else {
            out.append({c.unicode(), QString(c)});
        }
    }
    return out;
}

// CR, LF and CRLF each end a line. "a\n\nb" gives "a", "" and "b"; a final break adds no empty
// line, and an empty text gives no lines.
QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    qsizetype i = 0;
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

QString trimBlanks(const QString& text) {
    qsizetype b = 0;
    qsizetype e = text.size();
    // Every code unit up to 0x20 counts as blank, including line breaks, so leading and trailing
    // empty lines vanish too.
    while (b < e && text.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && text.at(e - 1).unicode() <= 0x20)
        --e;
    return text.mid(b, e - b);
}

// The item's font at one size on one device: lengths in device units.
class Sized {
public:
    // The scales are device units per em: 12 pt at 300 dpi gives 50. Spacing is tenths of a
    // millimetre on the x axis only: 10 tenths at 254 dpi gives 10 units.
    Sized(std::shared_ptr<DesignFont> font, double points, const TemplateItem& item, double dpiX, double dpiY)
        : m_font(std::move(font)), m_points(points), m_sx(points * dpiX / 72.0), m_sy(points * dpiY / 72.0),
          m_spacing(item.spacing * dpiX / 254.0) {}
    DesignFont& font() const { return *m_font; }
    double points() const { return m_points; }
    double scaleX() const { return m_sx; }
    double scaleY() const { return m_sy; }
    double spacing() const { return m_spacing; }
    double ascent() const { return m_font->ascent() * m_sy; }
    // Ascent plus descent, with no leading between lines.
    double lineHeight() const { return (m_font->ascent() + m_font->descent()) * m_sy; }
    // Characters are shaped one by one, so no kerning applies between them.
    double advance(const QString& text) const {
        double sum = 0;
        for (const Character& c : charactersOf(text))
            sum += m_font->character(c.code).advance;
        return sum * m_sx;
    }

private:
    std::shared_ptr<DesignFont> m_font;
    double m_points;
    double m_sx;
    double m_sy;
    double m_spacing;
};

// A unit that is never split over two lines: a character, or a digit pair with its suffix.
struct Piece {
    QString text;
    double advance; // without the spacing after it
};

struct Row {
    QList<Piece> pieces;
    // Pieces are separated by spacing; nothing is added after the last one.
    double width = 0; // advances and the spacing between pieces
};

QList<Piece> piecesOf(const Sized& s, const QString& line) {
    QList<Piece> out;
    for (const Character& c : charactersOf(line))
        out.append({c.text, s.advance(c.text)});
    return out;
}

// Two-character groups of a digit-pair text, each followed by its suffix when printSuffix is set.
QList<Piece> digitPairPieces(const Sized& s, const TemplateItem& item, const QString& line) {
    const QList<Character> cs = charactersOf(line);
    const QStringList suffixes = DigitPairSuffixes(item.type);
    QList<Piece> out;
    for (qsizetype k = 0; 2 * k < cs.size(); ++k) {
        QString unit = cs.at(2 * k).text;
        if (2 * k + 1 < cs.size())
            unit += cs.at(2 * k + 1).text;
        if (item.printSuffix && k < suffixes.size())
            unit += suffixes.at(k);
        out.append({unit, s.advance(unit)});
    }
    return out;
}

void addTo(Row& row, const Piece& p, double e) {
    row.width += (row.pieces.isEmpty() ? 0.0 : e) + p.advance;
    row.pieces.append(p);
}

// Left to right: a piece that would pass the right edge starts the next row.
QList<Row> wrapForward(const QList<Piece>& pieces, double width, double e) {
    QList<Row> rows;
    Row row;
    for (const Piece& p : pieces) {
        if (!row.pieces.isEmpty() && row.width + e + p.advance > width + kSlack) {
            rows.append(row);
            row = Row();
        }
        addTo(row, p, e);
    }
    rows.append(row);
    return rows;
}

// Right to left: the end of the text stays on the lowest row, what does not fit goes above.
QList<Row> wrapBackward(const QList<Piece>& pieces, double width, double e) {
    QList<Row> rows;
    Row row;
    for (auto it = pieces.crbegin(); it != pieces.crend(); ++it) {
        if (!row.pieces.isEmpty() && row.width + e + it->advance > width + kSlack) {
            rows.prepend(row);
            row = Row();
        }
        row.width += (row.pieces.isEmpty() ? 0.0 : e) + it->advance;
        row.pieces.prepend(*it);
    }
    rows.prepend(row);
    return rows;
}

bool isDigitPairs(ItemType t) {
    return t == ItemType::MonthDayTime || t == ItemType::YearMonthDay;
}

bool isGrid(ItemType t) {
    return t == ItemType::AmountGrid || t == ItemType::DigitGrid;
}

// The rows of a value that is not a grid, and how many lines it had before wrapping.
QList<Row> rowsOf(const Sized& s, const TemplateItem& item, const QString& text, double width,
                  qsizetype* givenLines = nullptr) {
    // Each given line wraps on its own; digit pairs and flow text wrap forward, any other text
    // backward.
    const QStringList lines = splitLines(trimBlanks(text));
    if (givenLines)
        *givenLines = lines.size();
    QList<Row> rows;
    for (const QString& line : lines) {
        if (isDigitPairs(item.type))
            rows += wrapForward(digitPairPieces(s, item, line), width, s.spacing());
        else if (ItemTypes::isFlowText(item.type))
            rows += wrapForward(piecesOf(s, line), width, s.spacing());
        else
            rows += wrapBackward(piecesOf(s, line), width, s.spacing());
    }
    return rows;
}

// A piece at its place: x of its first character's origin, top of its line.
struct Placed {
    QString text;
    double x;
    double top;
};

double rowLeft(const Row& row, const QRectF& box, int alignment) {
    const double free = box.width() - row.width;
    // A row at least as wide as the box starts at its left edge whatever the alignment, so any
    // overflow goes past the right edge.
    if (free <= 0)
        return box.left();
    switch (TextAlignment::horizontal(alignment)) {
    case TextAlignment::Horizontal::Right:
        return box.right() - row.width;
    case TextAlignment::Horizontal::Centre:
        return box.left() + free / 2;
    default:
        return box.left();
    }
}

// The tops of n rows of a line height in the box; several rows aligned to the top or the bottom
// spread over it.
QList<double> rowTops(qsizetype n, double lineHeight, const QRectF& box, int alignment) {
    QList<double> tops;
    const auto vertical = TextAlignment::vertical(alignment);
    // Example: box height 90, line height 20, three rows. Top gives a step of 30 and tops 0, 30
    // and 60; Bottom gives 10, 40 and 70, so the last row ends on the bottom edge.
    const double step =
        n >= 2 && (vertical == TextAlignment::Vertical::Top || vertical == TextAlignment::Vertical::Bottom)
            ? std::max(lineHeight, box.height() / double(n))
            : lineHeight;
    double first = box.top();
    switch (vertical) {
    case TextAlignment::Vertical::Bottom:
        first = box.bottom() - lineHeight - double(n - 1) * step;
        break;
    case TextAlignment::Vertical::Centre:
        // Centred rows that do not fit start at the box's top instead.
        if (box.height() > n * lineHeight)
            first = box.top() + (box.height() - n * lineHeight) / 2;
        break;
    default:
        break;
    }
    for (qsizetype k = 0; k < n; ++k)
        tops << first + double(k) * step;
    return tops;
}

QList<Placed> placeRows(const Sized& s, const QList<Row>& rows, const QRectF& box, int alignment,
                        std::optional<double> baseline = std::nullopt) {
    QList<Placed> out;
    QList<double> tops = rowTops(rows.size(), s.lineHeight(), box, alignment);
    // One row placed by a given baseline keeps the line where the larger size had it.
    if (baseline && tops.size() == 1)
        tops[0] = *baseline - s.ascent();
    for (qsizetype r = 0; r < rows.size(); ++r) {
        // Text that does not fit is cut at the bottom, as on the classic route.
        if (tops.at(r) > box.bottom() + kSlack)
            break;
        double x = rowLeft(rows.at(r), box, alignment);
        for (const Piece& p : rows.at(r).pieces) {
            out.append({p.text, x, tops.at(r)});
            x += p.advance + s.spacing();
        }
    }
    return out;
}

qsizetype firstFigure(const QString& text) {
    qsizetype first = 0;
    // Only ASCII digits count; with none, the result is the text's length and the whole text
    // becomes the sign.
    while (first < text.size() && !(text.at(first) >= QLatin1Char('0') && text.at(first) <= QLatin1Char('9')))
        ++first;
    return first;
}

double cellWidth(const Sized& s) {
    return s.advance(QStringLiteral("0")) + s.spacing();
}

int cellsIn(const Sized& s, const QRectF& box) {
    const double step = cellWidth(s);
    if (step <= 0)
        return 0;
    // Whole cells only, at most 100. Example: a box 105 wide with cells of 10 holds 10.
    return std::min(100, int((box.width() + kSlack) / step));
}

// Figures one per cell from the right edge, each in the middle of its cell, and the currency
// sign directly left of the first figure's cell. Figures beyond the cells are left out.
QList<Placed> placeGrid(const Sized& s, const TemplateItem& item, const QString& text, const QRectF& box) {
    const QString value = trimBlanks(text);
    const qsizetype first = firstFigure(value);
    // Everything from the first digit on takes a cell, separators included.
    const QList<Character> figures = charactersOf(value.mid(first));
    const QString sign = value.left(first);
    const double step = cellWidth(s);
    const int cells = cellsIn(s, box);
    const double top = rowTops(1, s.lineHeight(), box, item.alignment).constFirst();
    QList<Placed> out;
    double leftmost = box.right();
    for (qsizetype i = 0; i < figures.size() && i < cells; ++i) {
        const Character& c = figures.at(figures.size() - 1 - i);
        // Example: "$12" in a box ending at 100 with cells of 10: "2" is centred in 90..100, "1"
        // in 80..90, and "$" ends at 80. With no figures placed, the sign ends at the box's right
        // edge.
        const double cellLeft = box.right() - double(i + 1) * step;
        out.prepend({c.text, cellLeft + (step - s.advance(c.text)) / 2, top});
        leftmost = cellLeft;
    }
    if (!sign.isEmpty())
        out.prepend({sign, leftmost - s.advance(sign), top});
    return out;
}

QFont faceOf(const TemplateItem& item) {
    return FontOfText(item.font);
}

Sized sizedFont(const TemplateItem& item, double points, double dpiX, double dpiY) {
    return Sized(designFont(faceOf(item)), points, item, dpiX, dpiY);
}

bool flowFits(const Sized& s, const TemplateItem& item, const QString& text, const QRectF& box) {
    qsizetype given = 0;
    const QList<Row> rows = rowsOf(s, item, text, box.width(), &given);
    // A text fits when wrapping added no rows to its given lines, or when all its rows fit in the
    // height: two given lines wrapping into three fit only if three line heights do.
    return rows.size() <= given || double(rows.size()) * s.lineHeight() <= box.height() + kSlack;
}

struct Layout {
    // Optional only because Sized has no default constructor; layOut always sets it.
    std::optional<Sized> font;
    QList<Placed> pieces;
};

Layout layOut(const TemplateItem& item, const QString& text, const QRectF& box, double dpiX, double dpiY) {
    const double own = faceOf(item).pointSizeF();
    Layout out;
    out.font.emplace(sizedFont(item, own, dpiX, dpiY));
    const Sized& s = *out.font;
    // Grids are never shrunk.
    if (isGrid(item.type)) {
        out.pieces = placeGrid(s, item, text, box);
        return out;
    }
    if (ShrinkableItem(item) && !flowFits(s, item, text, box)) {
        // Smaller in whole points until the value fits; one line keeps the baseline it had.
        const double baseline = rowTops(1, s.lineHeight(), box, item.alignment).constFirst() + s.ascent();
        double points = own;
        std::optional<Sized> smaller;
        do {
            points -= 1;
            smaller.emplace(sizedFont(item, points, dpiX, dpiY));
        } while (points > kSmallestShrunkSize && !flowFits(*smaller, item, text, box));
        // The loop stops at a fitting size or at the smallest size, which is used even if the text
        // still overflows; only an own size less than one point above the smallest falls back to
        // the own size.
        if (points >= kSmallestShrunkSize) {
            out.font = smaller;
            const QList<Row> rows = rowsOf(*smaller, item, text, box.width());
            out.pieces = placeRows(*smaller, rows, box, item.alignment,
                                   rows.size() == 1 ? std::optional<double>(baseline) : std::nullopt);
            return out;
        }
    }
    out.pieces = placeRows(s, rowsOf(s, item, text, box.width()), box, item.alignment);
    return out;
}

// Draws pieces as glyph runs of the size's raw fonts; glyphs of one font in a row go out as one run.
class RunPainter {
public:
    // The painter and the Sized must outlive this object, whose destructor draws the last run.
    RunPainter(QPainter& painter, const Sized& s)
        : m_painter(painter), m_sized(s), m_eachCharacter(s.font().underline() || s.font().strikeOut()) {}
    ~RunPainter() { flush(); }
    RunPainter(const RunPainter&) = delete;
    RunPainter& operator=(const RunPainter&) = delete;

    void draw(const Placed& p) {
        const double baseline = p.top + m_sized.ascent();
        double x = p.x;
        for (const Character& c : charactersOf(p.text)) {
            const DesignCharacter& d = m_sized.font().character(c.code);
            for (const DesignGlyph& g : d.glyphs) {
                const QRawFont& font = sizedRaw(g.font);
                // A glyph from another raw font ends the current run.
                if (!m_indexes.isEmpty() && !(font == m_font))
                    flush();
                m_font = font;
                m_indexes.append(g.index);
                m_positions.append(
                    QPointF(x + g.offset.x() * m_sized.scaleX(), baseline + g.offset.y() * m_sized.scaleY()));
            }
            x += d.advance * m_sized.scaleX();
            // Underlines and strike-outs keep the length of each character, as on the classic route.
            if (m_eachCharacter)
                flush();
        }
    }

private:
    const QRawFont& sizedRaw(const QRawFont& reference) {
        for (const auto& [from, to] : m_sizes)
            if (from == reference)
                return to;
        QRawFont sized = reference;
        // Glyphs are drawn at the vertical em size; horizontal positions use the x scale
        // separately.
        sized.setPixelSize(m_sized.scaleY());
        m_sizes.push_back({reference, sized});
        return m_sizes.back().second;
    }
    void flush() {
        if (m_indexes.isEmpty())
            return;
        QGlyphRun run;
        run.setRawFont(m_font);
        run.setGlyphIndexes(m_indexes);
        run.setPositions(m_positions);
        run.setUnderline(m_sized.font().underline());
        run.setStrikeOut(m_sized.font().strikeOut());
        // Positions are absolute, so the run is drawn from the origin.
        m_painter.drawGlyphRun(QPointF(0, 0), run);
        m_indexes.clear();
        m_positions.clear();
    }

    QPainter& m_painter;
    const Sized& m_sized;
    const bool m_eachCharacter;
    std::vector<std::pair<QRawFont, QRawFont>> m_sizes;
    QRawFont m_font;
    QList<quint32> m_indexes;
    QList<QPointF> m_positions;
};

} // namespace

QRectF ExactItemBox(const TemplateItem& item, double dpiX, double dpiY, double leftMargin, double topMargin) {
    // Tenths of a millimetre times dpi/254: 100 tenths is 100 units at 254 dpi and about 118.1 at
    // 300 dpi. The margins are added in tenths before the conversion.
    return QRectF((item.left + leftMargin) * dpiX / 254.0, (item.top + topMargin) * dpiY / 254.0,
                  item.width * dpiX / 254.0, item.height * dpiY / 254.0);
}

double ExactTitleShift(const TemplateItem& item) {
    const QFont face = faceOf(item);
    // In tenths: points are 254/72 tenths each.
    const Sized s(designFont(face), face.pointSizeF(), item, 254.0, 254.0);
    // The title with a full-width colon, plus two pixels of 96 dpi (about 5.3 tenths).
    return s.advance(item.name + QStringLiteral("：")) + 2 * 254.0 / 96.0;
}

QRectF ExactValueBox(const TemplateItem& item, double dpiX, double dpiY, double leftMargin,
                     double topMargin) {
    QRectF box = ExactItemBox(item, dpiX, dpiY, leftMargin, topMargin);
    if (item.showTitle)
        box.setLeft(box.left() + ExactTitleShift(item) * dpiX / 254.0);
    return box;
}

void DrawItemValueExact(QPainter& painter, const TemplateItem& item, const QString& text, const QRectF& box,
                        double dpiX, double dpiY) {
    const Layout layout = layOut(item, text, box, dpiX, dpiY);
    RunPainter pen(painter, *layout.font);
    for (const Placed& p : layout.pieces)
        pen.draw(p);
}

bool ValueFitsBoxExact(const TemplateItem& item, const QString& text, const QRectF& box, double dpiX,
                       double dpiY) {
    // Tests at the item's own size; shrinking is not taken into account.
    const Sized s = sizedFont(item, faceOf(item).pointSizeF(), dpiX, dpiY);
    if (isGrid(item.type)) {
        const QString value = trimBlanks(text);
        return charactersOf(value.mid(firstFigure(value))).size() <= cellsIn(s, box);
    }
    if (isDigitPairs(item.type))
        return true;
    if (ItemTypes::isFlowText(item.type))
        return flowFits(s, item, text, box);
    // Text that is neither flow nor digit pairs fits only when no line is wider than the box.
    for (const QString& line : splitLines(trimBlanks(text)))
        if (wrapForward(piecesOf(s, line), box.width(), s.spacing()).size() > 1)
            return false;
    return true;
}

int GridCellCountExact(const TemplateItem& item, const QRectF& box, double dpiX, double dpiY) {
    return cellsIn(sizedFont(item, faceOf(item).pointSizeF(), dpiX, dpiY), box);
}

QList<ExactLine> ExactValueLines(const TemplateItem& item, const QString& text, const QRectF& box,
                                 double dpiX, double dpiY) {
    const Layout layout = layOut(item, text, box, dpiX, dpiY);
    const Sized& s = *layout.font;
    QList<ExactLine> lines;
    for (const Placed& p : layout.pieces) {
        // A piece's box ends at its advance without the spacing after it.
        const QRectF piece(p.x, p.top, s.advance(p.text), s.lineHeight());
        // Pieces whose tops agree within kSlack belong to one row; their texts are joined without
        // spacing and their boxes united.
        if (!lines.isEmpty() && qAbs(lines.last().box.top() - p.top) < kSlack) {
            lines.last().text += p.text;
            lines.last().box |= piece;
        } else {
            lines.append({p.text, piece});
        }
    }
    return lines;
}

PixelRect OutwardPixels(const QRectF& box) {
    // Rounds outward so the pixel rectangle covers the whole box: 99.78..150.2 becomes 99..151.
    return {int(std::floor(box.left())), int(std::floor(box.top())), int(std::ceil(box.right())),
            int(std::ceil(box.bottom()))};
}

PixelRect ExactScreenValueBox(const TemplateItem& item, int dpi) {
    return OutwardPixels(ExactValueBox(item, dpi, dpi));
}

void DrawItemValueOnScreen(QPainter& painter, const TemplateItem& item, const QString& text, int dpi) {
    DrawItemValueExact(painter, item, text, ExactValueBox(item, dpi, dpi), dpi, dpi);
}

PixelRect PreviewFramePlaced(const TemplateItem& item, int dpi, Placement placement) {
    if (placement != Placement::Exact)
        return previewFrame(item, dpi);
    // The exact item box widened by the same preview margin as the classic frame, so
    // writeBackFrame can remove it for either placement.
    return OutwardPixels(ExactItemBox(item, dpi, dpi)).adjusted(previewMargin(item));
}

void PreviewItemPlaced(TemplateItem& item, QPainter& painter, int dpi, Placement placement) {
    if (placement != Placement::Exact) {
        PreviewItem(item, painter, dpi);
        return;
    }
    // Like isDrawn, except that the used flag is not tested here.
    if (!item.printed && !item.showInput)
        return;
    // itemAt and itemsTouching pick items by this stored frame.
    item.box = PreviewFramePlaced(item, dpi, placement);
    item.textRect = ExactScreenValueBox(item, dpi);
    painter.save();
    // A zero-width pen is cosmetic, one device pixel wide at any scale; save and restore keep it
    // off the frame drawn afterwards.
    painter.setPen(QPen(PreviewColour(item), 0));
    DrawItemValueOnScreen(painter, item, PreviewText(item), dpi);
    painter.restore();
    DrawPreviewFrame(painter, item);
}
