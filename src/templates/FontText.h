#pragma once

#include <QFont>
#include <QString>

class QPainter;

// Font texts: how a template item names its font ("宋体-9", "黑体-12-粗体-下划线"), read onto fonts
// and written from them.

// A font text may also carry "超出缩小" after the size: a value too wide for its item is then
// drawn smaller, in whole points down to kSmallestShrunkSize, on the baseline it would have had.
// Reading a font ignores the word, so templates that have it keep their layout everywhere else.
constexpr int kSmallestShrunkSize = 6;
bool ShrinksToFit(const QString& fontText);
// The font text with the word added or taken away; the rest stays as it was.
QString WithShrinkToFit(const QString& fontText, bool shrink);

// Adds the face, size and styles of a font text ("宋体-9", "黑体-12-粗体-下划线") to the font.
// Tokens are separated by "-"; empty tokens are skipped but keep their position, so "宋体--粗体"
// keeps the font's size. Throws TemplateError when the size is not an integer.
void FontFromText(const QString& text, QFont& font);
// The font text of a font: face, size, then at most one of 粗斜体/粗体/斜体, then 下划线, 删除线.
QString FontToText(const QFont& font);
// The font an item's font text describes, with no style but those the text names. Throws as
// FontFromText does.
QFont FontOfText(const QString& text);
// The font text of an item after the operator confirmed the font dialog with picked: the old text
// itself, byte for byte, when face, size and styles are those it describes; else the text composed
// from picked. Throws as FontFromText does when the old text cannot be read.
QString FontTextAfterPick(const QString& text, const QFont& picked);
// The painter's font with its styles cleared and the font text applied.
void SetCanvasFont(QPainter& painter, const QString& fontText);
