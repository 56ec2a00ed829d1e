/*
 * Reads printed PDFs back through the poppler command-line tools. pdftotext gives the page text or
 * the words with their boxes; pdftoppm renders a page to grey pixels for ink measurements. Every
 * text read back passes through plain(), and find() applies it to the wanted text as well, so both
 * sides compare in the same form. awaitCupsPdf polls a folder until a new, completely written PDF
 * carrying the job title appears.
 */
#include "support/PdfPages.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace PdfPages {

namespace {

// Waits up to 30 seconds and returns only standard output. Standard error is dropped.
QByteArray run(const QString& program, const QStringList& arguments) {
    QProcess proc;
    proc.start(program, arguments);
    proc.waitForFinished(30000);
    return proc.readAllStandardOutput();
}

QString unescapeHtml(QString s) {
    s.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    s.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    s.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    s.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    // &amp; is replaced last, so &amp;lt; becomes the text &lt; and not <.
    s.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return s;
}

// NFKC, and the CJK radicals a font's shared glyphs are extracted as mapped back to the characters
// that were drawn (the glyph of 长 comes back as the radical ⻓).
QString plain(const QString& text) {
    static const QList<std::pair<char16_t, char16_t>> radicals = {
        {0x2EA0, 0x6C11}, {0x2EC4, 0x897F}, {0x2EC5, 0x89C1}, {0x2EC6, 0x89D2}, {0x2EC9, 0x8D1D},
        {0x2ECB, 0x8F66}, {0x2ED3, 0x957F}, {0x2ED4, 0x95E8}, {0x2ED8, 0x9752}, {0x2EDA, 0x9875},
        {0x2EDB, 0x98CE}, {0x2EDC, 0x98DE}, {0x2EDD, 0x98DF}, {0x2EE2, 0x9A6C}, {0x2EE3, 0x9AA8},
        {0x2EE4, 0x9B3C}, {0x2EE5, 0x9C7C}, {0x2EE6, 0x9E1F}, {0x2EE8, 0x9EA6}, {0x2EE9, 0x9EC4},
        {0x2EEC, 0x9F50}, {0x2EEE, 0x9F7F}, {0x2EF0, 0x9F99},
    };
    // After NFKC, each remaining character is looked up in the table and replaced when it matches
    // a radical. Characters not in the table stay as they are.
    QString out = text.normalized(QString::NormalizationForm_KC);
    for (QChar& c : out)
        for (const auto& [radical, character] : radicals)
            if (c.unicode() == radical)
                c = QChar(character);
    return out;
}

// The title as a PDF string literal writes it: bytes outside ASCII as octal escapes.
QByteArray escapedTitle(const QString& title) {
    QByteArray out;
    for (const char c : title.toUtf8()) {
        const auto b = static_cast<unsigned char>(c);
        // A byte of 0x80 or more is always three octal digits. For example, 0xE4 = 228 becomes
        // \344.
        if (b >= 0x80)
            out += '\\' + QByteArray::number(b, 8);
        else if (c == '(' || c == ')' || c == '\\')
            out += QByteArray(1, '\\') + c;
        else
            out += c;
    }
    return out;
}

} // namespace

bool toolsAvailable() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

QString text(const QString& pdf) {
    return plain(QString::fromUtf8(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")})));
}

// Each match is one word line of the -bbox output. The greedy (.*) cannot cross a newline, because
// . stops there. Both the coordinates and the text go through the same unescaping and normalising
// as text().
QList<Word> words(const QString& pdf) {
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">(.*)</word>"));
    const QString html = QString::fromUtf8(
        run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    QList<Word> out;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        out.append({plain(unescapeHtml(m.captured(5))), QRectF(topLeft, bottomRight)});
    }
    return out;
}

QRectF find(const QList<Word>& words, const QString& text) {
    const QString wanted = plain(text);
    // Tries each word as a start and appends the following words while they stay on its line,
    // meaning their tops are within one point of the start word's top. It stops as soon as the
    // joined text is no longer a prefix of the wanted text. For example, "12" then ".50" spells
    // "12.50" and returns both boxes united. A default QRectF united with a box gives that box.
    for (int i = 0; i < words.size(); ++i) {
        QString spelled;
        QRectF box;
        for (int j = i; j < words.size(); ++j) {
            if (j > i && qAbs(words.at(j).box.top() - words.at(i).box.top()) > 1.0)
                break;
            spelled += words.at(j).text;
            box |= words.at(j).box;
            if (spelled == wanted)
                return box;
            if (!wanted.startsWith(spelled))
                break;
        }
    }
    return {};
}

// pdftoppm -singlefile writes <prefix>.pgm. The image is loaded before the temporary folder is
// removed on return.
QImage rendered(const QString& pdf, int dpi) {
    QTemporaryDir dir;
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                     QStringLiteral("-singlefile"), pdf, dir.filePath(QStringLiteral("p"))});
    return QImage(dir.filePath(QStringLiteral("p.pgm")));
}

QRect inkIn(const QImage& page, const QRect& area) {
    QRect ink;
    const QRect r = area.intersected(page.rect());
    // The area is clipped to the page first. A pixel counts as ink when its grey value is below
    // 128. The result is an empty QRect when nothing is dark.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(page.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

QRect inkBounds(const QString& pdf, int dpi) {
    const QImage page = rendered(pdf, dpi);
    return inkIn(page, page.rect());
}

QString awaitCupsPdf(const QDir& folder, const QStringList& before, const QString& title, int timeoutMs) {
    const QByteArray escaped = escapedTitle(title);
    const QByteArray raw = title.toUtf8();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        // Files named in before were there when the job was sent and are skipped. The title is
        // looked for both octal-escaped and as raw UTF-8 bytes.
        for (const QString& name : folder.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Time)) {
            if (before.contains(name))
                continue;
            QFile f(folder.filePath(name));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = f.readAll();
            // Written completely: the trailer has arrived.
            if (!bytes.right(64).contains("%%EOF"))
                continue;
            if (bytes.contains(escaped) || bytes.contains(raw))
                return f.fileName();
        }
        // Polls every 200 ms. The time is checked only between scans, so the wait can run one scan
        // past timeoutMs.
        QTest::qWait(200);
    }
    return {};
}

} // namespace PdfPages
