#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QPaintEngine>
#include <QPainter>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <QStringView>
#include <QTextLayout>
#include <QVarLengthArray>

#include <memory>
#include <utility>

// Measuring and drawing text for the rendering engine: the widths and shaped glyphs of texts and
// characters, kept per font and device for the thread's lifetime, and the painter that puts
// characters on a canvas as glyph runs. Only the rendering engine's own sources use it.
namespace GlyphCache {

// One glyph of a shaped text: its font (a fallback font where the canvas font lacks it), its
// index in that font and its place relative to the text's baseline origin.
struct Glyph {
    QRawFont font;
    quint32 index;
    QPointF offset;
};

using Glyphs = QVarLengthArray<Glyph, 2>;

// Text extents in whole device pixels, as a canvas reports them, so that the placement rules
// below put right- and bottom-aligned text flush with the box edges. Overhang is 0.
//
// Shaping a text is the expensive part of drawing a bill, and the same few characters come back
// in every item and every bill: widths and glyphs are therefore kept per font and resolution for
// the thread's lifetime. A width is still that of the text shaped on its own, so every position
// stays what measuring each time gave.
struct FontCache {
    FontCache(const QFont& forFont, QPaintDevice* onDevice)
        : fm(forFont, onDevice), font(forFont), device(onDevice), ascent(fm.ascent()),
          height(qRound(fm.height())) {}
    QFontMetricsF fm;
    QFont font;
    QPaintDevice* device; // only for shaping new glyphs; replaced by each painter that asks
    const double ascent;
    const int height;
    // Widths and glyphs of whole texts.
    QHash<QString, int> widths;
    QHash<QString, Glyphs> glyphs;
    // The same for single characters, looked up by code point: most texts are measured and drawn
    // one character at a time.
    QHash<char32_t, int> characterWidths;
    QHash<char32_t, Glyphs> characterGlyphs;
};

// One character of a text as the operator sees it (a surrogate pair is one character, a lone
// surrogate is one of its own) and where it stands in the text.
struct Character {
    char32_t code;
    qsizetype at;
    qsizetype length;
};

using Characters = QVarLengthArray<Character, 64>;

inline Characters charactersOf(QStringView text) {
    Characters out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append({QChar::surrogateToUcs4(c, text.at(i + 1)), i, 2});
            ++i;
        } else {
            out.append({c.unicode(), i, 1});
        }
    }
    return out;
}

inline QString textOf(char32_t code) {
    return code < 0x10000 ? QString(QChar(char16_t(code))) : QString::fromUcs4(&code, 1);
}

// The cache of the painter's font on the painter's device: the fonts of the last few items
// are found first, and a long session with many fonts starts over.
std::shared_ptr<FontCache> fontCache(const QPainter& painter);

class Metrics {
public:
    explicit Metrics(const QPainter& painter) : m_keep(fontCache(painter)), m_cache(*m_keep) {}
    int width(const QString& text) const {
        auto it = m_cache.widths.constFind(text);
        if (it == m_cache.widths.cend())
            it = m_cache.widths.insert(text, measure(text));
        return it.value();
    }
    int width(char32_t character) const {
        auto it = m_cache.characterWidths.constFind(character);
        if (it == m_cache.characterWidths.cend())
            it = m_cache.characterWidths.insert(character, measure(textOf(character)));
        return it.value();
    }
    int height() const { return m_cache.height; }
    double ascent() const { return m_cache.ascent; }
    bool decorated() const {
        return m_cache.font.underline() || m_cache.font.strikeOut() || m_cache.font.overline();
    }
    const Glyphs& glyphs(const QString& text) const {
        auto it = m_cache.glyphs.constFind(text);
        if (it == m_cache.glyphs.cend())
            it = m_cache.glyphs.insert(text, shape(text));
        return it.value();
    }
    const Glyphs& glyphs(char32_t character) const {
        auto it = m_cache.characterGlyphs.constFind(character);
        if (it == m_cache.characterGlyphs.cend())
            it = m_cache.characterGlyphs.insert(character, shape(textOf(character)));
        return it.value();
    }

private:
    std::shared_ptr<FontCache> m_keep;
    FontCache& m_cache;

    int measure(const QString& text) const { return qRound(m_cache.fm.horizontalAdvance(text)); }
    Glyphs shape(const QString& text) const {
        QTextLayout layout(text, m_cache.font, m_cache.device);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        Glyphs glyphs;
        if (line.isValid()) {
            const double baseline = line.ascent();
            for (const QGlyphRun& run : layout.glyphRuns()) {
                const QRawFont font = run.rawFont();
                const QList<quint32> indexes = run.glyphIndexes();
                const QList<QPointF> positions = run.positions();
                for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i)
                    glyphs.append({font, indexes.at(i), positions.at(i) - QPointF(0, baseline)});
            }
        }
        return glyphs;
    }
};

// Screen pictures and PDF pages take glyph runs as they take text; other canvases (recorders of
// what was drawn among them) get the characters themselves.
inline bool drawsGlyphRuns(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    return engine && (engine->type() == QPaintEngine::Raster || engine->type() == QPaintEngine::Pdf);
}

// What drawing one item put on its canvas: glyph runs at their final places, or texts drawn one
// character at a time. An item drawing the same value again replays it without measuring.
struct DrawList {
    QList<QGlyphRun> runs;
    QList<std::pair<QPointF, QString>> texts;
};

// The list being recorded on this thread, if any.
inline DrawList*& recording() {
    thread_local DrawList* list = nullptr;
    return list;
}

// Draws characters at given places with as few painter calls as the fonts allow: glyphs of one
// font in a row go out as one glyph run at their exact positions. Underlined or struck-out text
// is drawn one character at a time, so that its lines keep the length of each character.
class CharacterPainter {
public:
    CharacterPainter(QPainter& painter, const Metrics& m)
        : m_painter(painter), m_metrics(m), m_runs(!m.decorated() && drawsGlyphRuns(painter)) {}
    ~CharacterPainter() { flush(); }
    CharacterPainter(const CharacterPainter&) = delete;
    CharacterPainter& operator=(const CharacterPainter&) = delete;

    // Text whose top-left corner is at (x, y).
    void draw(double x, double y, const QString& text) {
        if (m_runs)
            add(x, y, m_metrics.glyphs(text));
        else
            drawText(x, y, text);
    }
    // One character of a text, the same way.
    void draw(double x, double y, const Character& c, const QString& text) {
        if (m_runs)
            add(x, y, m_metrics.glyphs(c.code));
        else
            drawText(x, y, text.mid(c.at, c.length));
    }
    void flush() {
        if (m_indexes.isEmpty())
            return;
        QGlyphRun run;
        run.setRawFont(m_font);
        run.setGlyphIndexes(m_indexes);
        run.setPositions(m_positions);
        m_painter.drawGlyphRun(QPointF(0, 0), run);
        if (DrawList* list = recording())
            list->runs.append(run);
        m_indexes.clear();
        m_positions.clear();
    }

private:
    void drawText(double x, double y, const QString& text) {
        const QPointF at(x, y + m_metrics.ascent());
        m_painter.drawText(at, text);
        if (DrawList* list = recording())
            list->texts.append({at, text});
    }
    void add(double x, double y, const Glyphs& glyphs) {
        const double baseline = y + m_metrics.ascent();
        for (const Glyph& g : glyphs) {
            if (!m_indexes.isEmpty() && !(g.font == m_font))
                flush();
            if (m_indexes.isEmpty())
                m_font = g.font;
            m_indexes.append(g.index);
            m_positions.append(QPointF(x + g.offset.x(), baseline + g.offset.y()));
        }
    }

    QPainter& m_painter;
    const Metrics& m_metrics;
    const bool m_runs;
    QRawFont m_font;
    QList<quint32> m_indexes;
    QList<QPointF> m_positions;
};

} // namespace GlyphCache
