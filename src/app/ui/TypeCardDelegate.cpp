/*
 * Paints one cell of a list of bill types. The cell's background is always filled; a rounded card
 * with the text is drawn only when the item's text is not empty. The row that m_highlighted()
 * returns gets a 2-pixel pen, the highlight colours and blue text, and also a focus frame while
 * the grid has keyboard focus.
 */
#include "app/ui/TypeCardDelegate.h"

#include "app/ui/CardStyle.h"

#include <QPainter>

using namespace CardStyle;

void TypeCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const QRect cell = option.rect;
    p->save();
    p->fillRect(cell, m_background());
    const bool hi = index.row() == m_highlighted();
    const QString text = index.data().toString();
    if (!text.isEmpty()) {
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(hi ? kHighlightPen : kPen, hi ? 2 : 1));
        p->setBrush(hi ? kHighlightFill : kFill);
        // The card's right edge follows the grid's viewport, not the cell, stopping 8 px short of
        // it. Its left edge is 8 px inside the cell and it spans the cell's top + 2 to top + 34.
        const int right = m_grid->viewport()->width() - 8;
        const QRect card(QPoint(cell.left() + 8, cell.top() + 2), QPoint(right, cell.top() + 34));
        p->drawRoundedRect(card, 5, 5);
        if (hi && m_grid->hasFocus())
            drawFocus(p, card);
        p->setFont(cellFont(m_grid));
        p->setPen(hi ? QColor(Qt::blue) : QColor(Qt::black));
        const QFontMetrics fm(p->font());
        // The baseline centres the font's height in a 36-pixel band. For example, a font 20 px
        // high with ascent 16 gives a baseline of top + (36 − 20) / 2 + 16 = top + 24. The text
        // starts 32 px in from the cell's left edge.
        p->drawText(cell.left() + 32, cell.top() + (36 - fm.height()) / 2 + fm.ascent(), text);
    }
    p->restore();
}
