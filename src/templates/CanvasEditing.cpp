/*
 * Geometry for editing a template on its picture with the mouse: hit tests pick an item or a frame
 * handle, dragHandle moves edges while the button is held, finishDrag settles the frame on
 * release, and writeBackFrame turns the pixel frame back into the item's tenths of a millimetre.
 * Picking reads item.box, the frame stored by the last preview, so items must have been previewed
 * before they can be picked. applyGroupChange applies the group dialog to every drawn item a
 * rubber band touches, by setting values, appending copies or removing items.
 */
#include "templates/CanvasEditing.h"

#include "templates/BillTemplate.h"
#include "templates/ExactRender.h"
#include "templates/RenderEngine.h"

#include <algorithm>
#include <cstdlib>

namespace CanvasEditing {

namespace {

// ceil(p * 254 / dpi) for a pixel length.
int toTenths(int p, int dpi) {
    // 64 bits so that a large pixel length times 254 cannot overflow; dpi must be positive.
    // Example: 100 px at 96 dpi gives 25400 / 96 = 264 remainder 56, so 265.
    const qint64 n = qint64(p) * 254;
    qint64 q = n / dpi;
    // A negative quotient is already truncated toward zero, which is its ceiling, so only positive
    // lengths need the increment.
    if (n % dpi != 0 && n > 0)
        ++q;
    return static_cast<int>(q);
}

bool holdsLeft(Handle h) {
    return h == Handle::TopLeft || h == Handle::BottomLeft || h == Handle::Left;
}
bool holdsRight(Handle h) {
    return h == Handle::BottomRight || h == Handle::TopRight || h == Handle::Right;
}
bool holdsTop(Handle h) {
    return h == Handle::TopLeft || h == Handle::TopRight || h == Handle::Top;
}
bool holdsBottom(Handle h) {
    return h == Handle::BottomRight || h == Handle::BottomLeft || h == Handle::Bottom;
}

} // namespace

Handle handleAt(const PixelRect& f, const QPoint& p) {
    // The tolerance halves on small frames so that handles on opposite sides do not claim the same
    // points; near() is strict, so t = 8 reaches 7 pixels.
    const int t = (std::abs(f.right - f.left) < 18 || std::abs(f.bottom - f.top) < 18) ? 4 : 8;
    const auto near = [t](int a, int b) { return std::abs(a - b) < t; };
    const int x = p.x();
    const int y = p.y();
    // Corners are tested before edge middles because on a small frame a point can be near both; on
    // a 6-pixel-wide frame (0..6), (2,0) is near the left edge and the top and becomes TopLeft,
    // not Top.
    if (near(x, f.left) && near(y, f.top))
        return Handle::TopLeft;
    if (near(x, f.right) && near(y, f.bottom))
        return Handle::BottomRight;
    if (near(x, f.left) && near(y, f.bottom))
        return Handle::BottomLeft;
    if (near(x, f.right) && near(y, f.top))
        return Handle::TopRight;
    const int midX = (f.left + f.right) / 2;
    const int midY = (f.top + f.bottom) / 2;
    if (near(x, midX) && near(y, f.top))
        return Handle::Top;
    if (near(x, midX) && near(y, f.bottom))
        return Handle::Bottom;
    if (near(x, f.left) && near(y, midY))
        return Handle::Left;
    if (near(x, f.right) && near(y, midY))
        return Handle::Right;
    // Edges are inclusive, so a point on the border that matched no handle still counts as inside.
    if (f.left <= x && x <= f.right && f.top <= y && y <= f.bottom)
        return Handle::Inside;
    return Handle::Outside;
}

PixelRect normalised(const PixelRect& r) {
    return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
            std::max(r.top, r.bottom)};
}

PixelRect movedWithin(const PixelRect& r, const QPoint& topLeft, const QSize& image) {
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    int left = topLeft.x();
    int top = topLeft.y();
    // The far edges first, so that a frame larger than the image still starts at 0.
    left = std::min(left, image.width() - 1 - w);
    top = std::min(top, image.height() - 1 - h);
    left = std::max(left, 0);
    top = std::max(top, 0);
    return {left, top, left + w, top + h};
}

// A corner holds two edges and each is tested on its own, so the frame can follow the pointer on
// one axis and stop on the other.
void dragHandle(PixelRect& r, Handle h, const QPoint& p) {
    // An edge too close to its opposite is left where it was rather than clamped. Example: right
    // at 100, left handle at x 85: 15 is not more than 16, so left stays put.
    const auto apart = [](int a, int b) { return std::abs(a - b) > MinimumSize; };
    if (holdsLeft(h) && apart(p.x(), r.right))
        r.left = p.x();
    if (holdsRight(h) && apart(p.x(), r.left))
        r.right = p.x();
    if (holdsTop(h) && apart(p.y(), r.bottom))
        r.top = p.y();
    if (holdsBottom(h) && apart(p.y(), r.top))
        r.bottom = p.y();
}

PixelRect finishDrag(PixelRect r, Handle h, const QPoint& p, const QPoint& grab, const QSize& image) {
    switch (h) {
    case Handle::Outside:
        return r;
    case Handle::Inside:
        // A click without a move leaves the frame where it is, even one standing out of the corner.
        if (p - grab == QPoint(r.left, r.top))
            return r;
        return movedWithin(r, p - grab, image);
    case Handle::TopLeft:
    case Handle::BottomLeft:
    case Handle::Left:
        r.left = p.x();
        // After the swap the old right edge becomes the left and the pointer becomes the right.
        // Example: right 100, release at 120: the frame becomes 100..120.
        if (r.left > r.right)
            std::swap(r.left, r.right);
        // A frame narrower than MinimumSize is widened to exactly 16 away from the edge that was
        // not dragged. Example: right 100, release at 90: width 10, so left becomes 84.
        if (r.right - r.left <= MinimumSize - 1)
            r.left = r.right - MinimumSize;
        return r;
    case Handle::BottomRight:
    case Handle::TopRight:
    case Handle::Right:
        r.right = p.x();
        if (r.right < r.left)
            std::swap(r.left, r.right);
        if (r.right - r.left <= MinimumSize - 1)
            r.right = r.left + MinimumSize;
        return r;
    case Handle::Top:
        r.top = p.y();
        if (r.top > r.bottom)
            std::swap(r.top, r.bottom);
        if (r.bottom - r.top <= MinimumSize - 1)
            r.top = r.bottom - MinimumSize;
        return r;
    case Handle::Bottom:
        r.bottom = p.y();
        if (r.bottom < r.top)
            std::swap(r.top, r.bottom);
        if (r.bottom - r.top <= MinimumSize - 1)
            r.bottom = r.top + MinimumSize;
        return r;
    }
    return r;
}

bool insideImage(const PixelRect& r, const QSize& image) {
    // Only upper bounds are tested, and a coordinate equal to the image's width or height still
    // passes.
    return r.left <= image.width() && r.right <= image.width() && r.top <= image.height() &&
           r.bottom <= image.height();
}

bool overlaps(const PixelRect& a, const PixelRect& b) {
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

bool isDrawn(const TemplateItem& item) {
    return item.used && (item.printed || item.showInput);
}

int itemAt(const BillTemplate& tpl, const QPoint& p) {
    // Walking backwards lets the highest index win where frames overlap.
    for (int i = tpl.count() - 1; i >= 0; --i) {
        const TemplateItem& item = tpl.items[i];
        const PixelRect& b = item.box;
        if (isDrawn(item) && b.left <= p.x() && p.x() <= b.right && b.top <= p.y() && p.y() <= b.bottom)
            return i;
    }
    return -1;
}

QList<int> itemsTouching(const BillTemplate& tpl, const PixelRect& band) {
    QList<int> out;
    // Normalising lets a band dragged up or to the left select the same items.
    const PixelRect n = normalised(band);
    for (int i = 0; i < tpl.count(); ++i)
        if (isDrawn(tpl.items[i]) && overlaps(n, tpl.items[i].box))
            out << i;
    return out;
}

bool writeBackFrame(TemplateItem& item, const PixelRect& frame, Handle h, int dpi, Placement placement) {
    if (h == Handle::Outside || dpi <= 0)
        return false;
    // Both frames lose the preview margin that PreviewFramePlaced adds, so the comparison and the
    // stored values refer to the item's own area.
    const PixelRect now = PreviewFramePlaced(item, dpi, placement).adjusted(-previewMargin(item));
    const PixelRect f = normalised(frame).adjusted(-previewMargin(item));
    if (f.left < 0 || f.top < 0)
        return false;
    const bool corner =
        h == Handle::TopLeft || h == Handle::BottomRight || h == Handle::TopRight || h == Handle::BottomLeft;
    // Inside changes only the position; Left changes position and width; Right only width; Top and
    // Bottom likewise vertically; a corner changes all four.
    const bool left = corner || h == Handle::Left || h == Handle::Inside;
    const bool top = corner || h == Handle::Top || h == Handle::Inside;
    const bool width = corner || h == Handle::Left || h == Handle::Right;
    const bool height = corner || h == Handle::Top || h == Handle::Bottom;
    bool changed = false;
    const auto set = [&](bool allowed, int was, int is, qint32& value) {
        // A value whose pixel edge is unchanged keeps its stored tenths, because a round trip can
        // lose them: at 96 dpi on the exact route, 264 tenths draws at 99.78 px, floored to 99,
        // and toTenths(99) gives 262.
        if (allowed && was != is) {
            value = toTenths(is, dpi);
            changed = true;
        }
    };
    set(left, now.left, f.left, item.left);
    set(top, now.top, f.top, item.top);
    set(width, now.width(), f.width(), item.width);
    set(height, now.height(), f.height(), item.height);
    return changed;
}

bool setFieldWithin(TemplateItem& item, Field field, int value, const QSize& image, int dpi,
                    Placement placement) {
    // The change is tried on a copy so that a refused value leaves the item untouched.
    TemplateItem changed = item;
    switch (field) {
    case Field::Left:
        changed.left = value;
        break;
    case Field::Top:
        changed.top = value;
        break;
    case Field::Width:
        changed.width = value;
        break;
    case Field::Height:
        changed.height = value;
        break;
    case Field::Spacing:
        // Spacing is stored in 16 bits; a value outside 0..65535 is refused before the frame is
        // tested.
        if (value < 0 || value > 0xFFFF)
            return false;
        changed.spacing = static_cast<quint16>(value);
        break;
    }
    // Typed numbers are never negative; a frame standing out of an item in the picture's corner
    // must not block its size, so only the far edges bound it.
    const PixelRect frame = PreviewFramePlaced(changed, dpi, placement);
    // Right or bottom edges equal to the picture's size are still accepted.
    if (frame.right > image.width() || frame.bottom > image.height())
        return false;
    item = changed;
    return true;
}

QString copyName(const BillTemplate& tpl, const QString& name) {
    QString candidate = QStringLiteral("复件") + name;
    // Each candidate is looked up again. Example: with "复件A" and "复件(2)A" taken, the result is
    // "复件(3)A".
    for (int k = 2; tpl.indexOfName(candidate) >= 0; ++k)
        candidate = QStringLiteral("复件(%1)").arg(k) + name;
    return candidate;
}

GroupResult applyGroupChange(BillTemplate& tpl, const PixelRect& band, const GroupChange& change) {
    GroupResult result;
    // The touched items are fixed before any change, so copies appended below are neither changed
    // nor copied again.
    const QList<int> touched = itemsTouching(tpl, band);
    switch (change.action) {
    case GroupChange::Change: {
        const auto number = [&change](int row, bool* ok) {
            const QString text = change.values.value(row).trimmed();
            *ok = false;
            // An empty row yields ok false, so that value is not set; a non-number also leaves ok
            // false through toInt.
            return text.isEmpty() ? 0 : text.toInt(ok);
        };
        for (int i : touched) {
            TemplateItem& item = tpl.items[i];
            bool ok = false;
            int v = number(0, &ok);
            if (ok)
                item.left = v;
            v = number(1, &ok);
            if (ok)
                item.top = v;
            v = number(2, &ok);
            if (ok)
                item.width = v;
            v = number(3, &ok);
            if (ok)
                item.height = v;
            // The font text is not trimmed; any non-empty text is taken.
            const QString font = change.values.value(4);
            // A new font for several items leaves each item's shrinking as it was.
            if (!font.isEmpty())
                item.font = ShrinksToFit(font) ? font : WithShrinkToFit(font, ShrinksToFit(item.font));
            v = number(5, &ok);
            // Spacing outside 16 bits and alignment outside 0..8 are ignored, leaving the item's
            // value.
            if (ok && v >= 0 && v <= 0xFFFF)
                item.spacing = static_cast<quint16>(v);
            v = number(6, &ok);
            if (ok && v >= 0 && v <= 8)
                item.alignment = static_cast<quint8>(v);
            // Every touched item is reported, including one for which no row was filled in.
            result.changed << i;
        }
        break;
    }
    case GroupChange::Copy:
        for (int i : touched) {
            TemplateItem copy = tpl.items[i];
            copy.name = copyName(tpl, copy.name);
            // 10 tenths of a millimetre on each axis.
            copy.left += 10;
            copy.top += 10;
            copy.key = -1;
            // A negative index from append means the copy was refused; the loop goes on, so later
            // items are refused too.
            if (tpl.append(copy) < 0)
                ++result.notCopied;
            else
                ++result.copied;
        }
        break;
    case GroupChange::Delete:
        for (;;) {
            // The band is looked up again after each removal instead of reusing one list, whose
            // later indexes a removal may shift; the loop ends when no drawn item touches the
            // band.
            const QList<int> left = itemsTouching(tpl, band);
            if (left.isEmpty())
                break;
            RemoveItem(tpl, left.first());
            ++result.deleted;
        }
        break;
    }
    return result;
}

} // namespace CanvasEditing
