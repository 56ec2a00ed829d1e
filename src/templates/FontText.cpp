#include "templates/FontText.h"

#include "templates/TemplateError.h"

#include <QHash>
#include <QPainter>
#include <QStringList>

namespace {
// What a font text sets on a font: family and size where it names them, and the styles it names.
struct FontText {
    QString family;
    int pointSize = 0;
    bool bold = false;
    bool italic = false;
    bool strikeOut = false;
    bool underline = false;
};

FontText readFontText(const QString& text) {
    FontText read;
    const QStringList tokens = text.split(QLatin1Char('-'));
    for (int i = 0; i < tokens.size(); ++i) {
        const QString& t = tokens.at(i);
        if (t.isEmpty())
            continue;
        if (i == 0) {
            read.family = t;
        } else if (i == 1) {
            bool ok = false;
            const int size = t.toInt(&ok);
            if (!ok)
                throw TemplateError::notAnInteger(t);
            // A size of 0 or less cannot be drawn; the font keeps the size it had.
            if (size > 0)
                read.pointSize = size;
        } else if (t == QStringLiteral("粗体")) {
            read.bold = true;
        } else if (t == QStringLiteral("斜体")) {
            read.italic = true;
        } else if (t == QStringLiteral("粗斜体")) {
            read.bold = true;
            read.italic = true;
        } else if (t == QStringLiteral("删除线")) {
            read.strikeOut = true;
        } else if (t == QStringLiteral("下划线")) {
            read.underline = true;
        }
    }
    return read;
}

void applyFontText(const FontText& read, QFont& font) {
    if (!read.family.isEmpty())
        font.setFamily(read.family);
    if (read.pointSize > 0)
        font.setPointSize(read.pointSize);
    if (read.bold)
        font.setBold(true);
    if (read.italic)
        font.setItalic(true);
    if (read.strikeOut)
        font.setStrikeOut(true);
    if (read.underline)
        font.setUnderline(true);
}
} // namespace

void FontFromText(const QString& text, QFont& font) {
    applyFontText(readFontText(text), font);
}

QString FontToText(const QFont& font) {
    QString text = font.family() + QLatin1Char('-') + QString::number(qRound(font.pointSizeF()));
    if (font.bold() && font.italic())
        text += QStringLiteral("-粗斜体");
    else if (font.bold())
        text += QStringLiteral("-粗体");
    else if (font.italic())
        text += QStringLiteral("-斜体");
    if (font.underline())
        text += QStringLiteral("-下划线");
    if (font.strikeOut())
        text += QStringLiteral("-删除线");
    return text;
}

QFont FontOfText(const QString& text) {
    QFont font;
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    FontFromText(text, font);
    return font;
}

namespace {
const QString kShrinkWord = QStringLiteral("超出缩小");
} // namespace

bool ShrinksToFit(const QString& fontText) {
    // Asked for every value drawn: most font texts are done with at the first look.
    if (!fontText.contains(kShrinkWord))
        return false;
    return fontText.split(QLatin1Char('-')).indexOf(kShrinkWord, 2) >= 2;
}

QString WithShrinkToFit(const QString& fontText, bool shrink) {
    QStringList tokens = fontText.split(QLatin1Char('-'));
    for (qsizetype i = tokens.size() - 1; i >= 2; --i)
        if (tokens.at(i) == kShrinkWord)
            tokens.removeAt(i);
    if (shrink) {
        // Never in the place of the face or the size; an empty size keeps the font's.
        while (tokens.size() < 2)
            tokens << QString();
        tokens << kShrinkWord;
    }
    return tokens.join(QLatin1Char('-'));
}

QString FontTextAfterPick(const QString& text, const QFont& picked) {
    const QFont old = FontOfText(text);
    const bool same = old.family() == picked.family() &&
                      qRound(old.pointSizeF()) == qRound(picked.pointSizeF()) &&
                      old.bold() == picked.bold() && old.italic() == picked.italic() &&
                      old.underline() == picked.underline() && old.strikeOut() == picked.strikeOut();
    return same ? text : WithShrinkToFit(FontToText(picked), ShrinksToFit(text));
}

void SetCanvasFont(QPainter& painter, const QString& fontText) {
    // Every item of every bill sets its font: the few texts in use are read once.
    thread_local QHash<QString, FontText> read;
    auto it = read.constFind(fontText);
    if (it == read.cend()) {
        const FontText r = readFontText(fontText);
        if (read.size() >= 256)
            read.clear();
        it = read.insert(fontText, r);
    }
    QFont font = painter.font();
    font.setBold(false);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    applyFontText(*it, font);
    painter.setFont(font);
}
