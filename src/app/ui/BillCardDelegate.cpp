/*
 * Paints each cell of the bill card list. Row 0 is a filled header with its text centred. Every
 * later row is a rounded card holding a small circle, its text and, when one is set, a red
 * reminder aligned to the right. A row is highlighted when it comes one after the selected index.
 */
#include "app/ui/BillCardDelegate.h"

#include "app/ui/CardStyle.h"

#include <QPainter>

using namespace CardStyle;

void BillCardDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    const QRect cell = option.rect;
    // All drawing is offset from kCardLeft, not from the cell's own left edge.
    const int c = kCardLeft;
    // Pen, brush, font and render hint are restored afterwards, so nothing carries over into the
    // next cell.
    p->save();
    p->fillRect(cell, m_background());
    p->setFont(cellFont(m_grid));
    const QFontMetrics fm(p->font());
    const QString text = index.data().toString();
    if (index.row() == 0) {
        const QRect inner(QPoint(c + 2, cell.top() + 2), QPoint(cell.right() - 2, cell.bottom() - 2));
        p->fillRect(inner, kFill);
        if (!text.isEmpty()) {
            p->setPen(Qt::black);
            // The text is centred in the inner rectangle: an inner width of 200 and a text width
            // of 60 give x = c + 70.
            p->drawText(c + (inner.width() - fm.horizontalAdvance(text)) / 2,
                        inner.top() + (inner.height() - fm.height()) / 2 + fm.ascent(), text);
        }
    } else {
        // Card rows sit one below the header, so a selected index of 0 highlights row 1.
        const bool hi = index.row() == m_selected() + 1;
        const QColor pen = hi ? kHighlightPen : kPen;
        const QColor fill = hi ? kHighlightFill : kFill;
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(QPen(pen, hi ? 2 : 1));
        p->setBrush(fill);
        const QRect card(QPoint(c + 2, cell.top() + 2), QPoint(cell.right() - 2, cell.bottom() - 2));
        p->drawRoundedRect(card, 5, 5);
        if (hi && m_grid->hasFocus())
            drawFocus(p, card);
        p->setPen(QPen(pen, 1));
        p->setBrush(Qt::white);
        // The circle spans c+8 to c+24; the highlight dot drawn below spans 14 to 18 and sits at
        // its centre.
        p->drawEllipse(QRect(QPoint(c + 8, cell.top() + 8), QPoint(c + 24, cell.top() + 24)));
        if (hi) {
            p->setPen(Qt::blue);
            p->setBrush(Qt::blue);
            p->drawEllipse(QRect(QPoint(c + 14, cell.top() + 14), QPoint(c + 18, cell.top() + 18)));
        }
        p->setPen(hi ? QColor(Qt::blue) : QColor(Qt::black));
        p->drawText(c + 28, cell.top() + (cell.height() - fm.height()) / 2 + fm.ascent(), text);
        const QString reminder = index.data(ReminderRole).toString();
        if (!reminder.isEmpty()) {
            p->setPen(Qt::red);
            // The reminder ends 8 pixels before the cell's right edge.
            p->drawText(cell.right() - 8 - fm.horizontalAdvance(reminder),
                        cell.top() + (cell.height() - fm.height()) / 2 + fm.ascent(), reminder);
        }
    }
    p->restore();
}
