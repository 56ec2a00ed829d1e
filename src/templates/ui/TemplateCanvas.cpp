/*
 * Draws the template's items over a background image and lets the mouse pick, move and resize
 * them. redraw() lays out each item's box and paints it into m_picture. paintEvent then shows that
 * picture with the selection frame, its eight handles and any dotted rectangle being dragged. A
 * press either grabs a handle of the shown frame, picks an item, or starts a rubber band. A
 * release writes the new frame back into the item through CanvasEditing and redraws.
 */
#include "templates/ui/TemplateCanvas.h"

#include "templates/Background.h"
#include "templates/BillTemplate.h"
#include "templates/ExactRender.h"
#include "templates/RenderEngine.h"
#include "templates/TemplateError.h"

#include <QMouseEvent>
#include <QPainter>

using CanvasEditing::Handle;

namespace {
// A frame placed off the picture, used when no item is selected.
const PixelRect kNoFrame{-100, -100, -100, -100};
const QColor kBlue(0, 0, 255);

// Maps a handle to its cursor: corners get diagonal arrows, sides get straight arrows, and the
// inside gets the move cursor.
Qt::CursorShape cursorFor(Handle h) {
    switch (h) {
    case Handle::TopLeft:
    case Handle::BottomRight:
        return Qt::SizeFDiagCursor;
    case Handle::TopRight:
    case Handle::BottomLeft:
        return Qt::SizeBDiagCursor;
    case Handle::Left:
    case Handle::Right:
        return Qt::SizeHorCursor;
    case Handle::Top:
    case Handle::Bottom:
        return Qt::SizeVerCursor;
    case Handle::Inside:
        return Qt::SizeAllCursor;
    case Handle::Outside:
        break;
    }
    return Qt::ArrowCursor;
}
} // namespace

TemplateCanvas::TemplateCanvas(BillTemplate& tpl, Options options, QWidget* parent)
    : QWidget(parent), m_tpl(tpl), m_options(options) {
    setObjectName(QStringLiteral("canvas"));
    setMouseTracking(true);
    // Falls back to 96 when the widget reports no DPI.
    m_dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    setBackground(QImage());
}

void TemplateCanvas::setBackground(const QImage& background) {
    // A null image becomes one white pixel, so the canvas always has a size and something to draw.
    m_background = background.isNull() ? QImage(1, 1, QImage::Format_RGB32) : background;
    if (background.isNull())
        m_background.fill(Qt::white);
    setImageDpi(m_background, m_dpi);
    // The widget takes the image's size, so mouse positions are image pixels.
    setFixedSize(m_background.size());
}

void TemplateCanvas::redraw() {
    // A fresh copy on each redraw, so the background stays free of drawn items.
    m_picture = m_background.convertToFormat(QImage::Format_RGB32);
    setImageDpi(m_picture, m_dpi);
    m_drawingError.clear();
    {
        QPainter painter(&m_picture);
        for (int i = 0; i < m_tpl.count(); ++i) {
            TemplateItem& item = m_tpl.items[i];
            // Not drawn, the frame still shows where the item is when it is chosen in the list.
            item.box = PreviewFramePlaced(item, m_dpi, m_placement);
            if (!CanvasEditing::isDrawn(item))
                continue;
            // An error is caught per item, so one bad item still lets the rest draw.
            try {
                PreviewItemPlaced(item, painter, m_dpi, m_placement);
            } catch (const TemplateError& e) {
                // Only the first failing item's message is kept.
                if (m_drawingError.isEmpty())
                    m_drawingError = item.name + QStringLiteral("：") + e.message();
                // The failed item is drawn as a frame only: red when it is printed, green
                // otherwise.
                painter.setPen(QPen(item.printed ? QColor(255, 0, 0) : QColor(0, 255, 0), 1));
                painter.drawRect(item.box.toQRect());
            }
        }
    }
    // Clears a selection left past the end after items were removed.
    if (m_selected >= m_tpl.count())
        m_selected = -1;
    // The shown frame follows the item's new box, but a hidden selection stays hidden.
    if (m_selected >= 0 && m_shown) {
        m_frame = m_tpl.items[m_selected].box;
        m_work = m_frame;
    }
    update();
}

void TemplateCanvas::selectItem(int index) {
    m_selected = index >= 0 && index < m_tpl.count() ? index : -1;
    m_shown = m_selected >= 0;
    m_frame = m_shown ? m_tpl.items[m_selected].box : kNoFrame;
    m_work = m_frame;
    m_dragging = false;
    update();
}

void TemplateCanvas::hideSelection() {
    m_shown = false;
    m_frame = kNoFrame;
    m_work = kNoFrame;
    update();
}

bool TemplateCanvas::ignores(Qt::MouseButton button) const {
    return button == Qt::RightButton && !m_options.anyButton;
}

void TemplateCanvas::pressAt(Qt::MouseButton button, const QPoint& p) {
    // Emitted even for a button that is then ignored.
    emit pressed();
    if (ignores(button))
        return;
    // The handle under the pointer, as hovering over the selected frame finds it.
    m_handle = selectionShown() ? CanvasEditing::handleAt(m_work, p) : Handle::Outside;
    if (m_handle == Handle::Outside) {
        const int hit = CanvasEditing::itemAt(m_tpl, p);
        if (hit < 0) {
            // Without rubber bands, a press on the empty picture keeps the selection as it is.
            if (!m_options.rubberBand)
                return;
            hideSelection();
            // The band starts with no size at the press point.
            m_band = {p.x(), p.y(), p.x(), p.y()};
            m_banding = true;
            update();
            return;
        }
        selectItem(hit);
        emit itemPicked(hit);
        // A press on an item that was not hovered first always moves it.
        m_handle = Handle::Inside;
    }
    // The offset from the frame's top-left corner. Pressing at (50,40) on a frame at left 30, top
    // 20 gives (20,20); dragging to (70,60) then puts the corner at (50,40).
    m_grab = p - QPoint(m_work.left, m_work.top);
    m_dragging = true;
    update();
}

void TemplateCanvas::dragTo(const QPoint& p) {
    if (m_dragging) {
        // A move is kept within the image; any other handle drags only its edges.
        if (m_handle == Handle::Inside)
            m_work = CanvasEditing::movedWithin(m_work, p - m_grab, imageSize());
        else
            CanvasEditing::dragHandle(m_work, m_handle, p);
        update();
        return;
    }
    if (m_banding) {
        m_band.right = p.x();
        m_band.bottom = p.y();
        update();
        return;
    }
    // Hovering with no drag updates the handle under the pointer and the cursor shape.
    if (selectionShown()) {
        m_handle = CanvasEditing::handleAt(m_work, p);
        updateCursor();
    }
}

void TemplateCanvas::releaseAt(Qt::MouseButton button, const QPoint& p) {
    if (ignores(button))
        return;
    if (m_banding) {
        m_banding = false;
        // Normalised because a band dragged up or left has its right edge before its left.
        const PixelRect band = CanvasEditing::normalised(m_band);
        update();
        if (!CanvasEditing::itemsTouching(m_tpl, band).isEmpty())
            emit bandReleased(band);
        return;
    }
    if (!m_dragging)
        return;
    m_dragging = false;
    const PixelRect f = CanvasEditing::finishDrag(m_work, m_handle, p, m_grab, imageSize());
    bool changed = false;
    // A frame that ends outside the image is not written. redraw() then puts the frame back from
    // the item's box.
    if (m_selected >= 0 && CanvasEditing::insideImage(f, imageSize()))
        changed = CanvasEditing::writeBackFrame(m_tpl.items[m_selected], f, m_handle, m_dpi, m_placement);
    redraw();
    if (changed)
        emit itemMoved(m_selected);
}

void TemplateCanvas::updateCursor() {
    setCursor(cursorFor(m_handle));
}

void TemplateCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, m_picture.isNull() ? m_background : m_picture);
    if (selectionShown()) {
        const PixelRect& f = m_frame;
        p.setPen(QPen(kBlue, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(f.left, f.top), QPoint(f.right, f.bottom)));
        // Midpoints of the sides, for the four side handles; for example left 10 and right 50 give
        // 30.
        const int mx = f.left + (f.right - f.left) / 2;
        const int my = f.top + (f.bottom - f.top) / 2;
        const QPoint points[] = {{f.left, f.top}, {f.right, f.top}, {f.left, f.bottom}, {f.right, f.bottom},
                                 {mx, f.top},     {mx, f.bottom},   {f.left, my},       {f.right, my}};
        for (const QPoint& pt : points)
            p.fillRect(QRect(pt - QPoint(3, 3), pt + QPoint(3, 3)), kBlue);
    }
    // The rectangle being dragged, dotted, within the picture.
    if (m_dragging || m_banding) {
        PixelRect r = CanvasEditing::normalised(m_dragging ? m_work : m_band);
        // Clamped so the dotted right and bottom edges stay inside the widget.
        r.right = std::min(r.right, width() - 2);
        r.bottom = std::min(r.bottom, height() - 2);
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)));
    }
}

void TemplateCanvas::mousePressEvent(QMouseEvent* event) {
    pressAt(event->button(), event->position().toPoint());
}

void TemplateCanvas::mouseMoveEvent(QMouseEvent* event) {
    dragTo(event->position().toPoint());
}

void TemplateCanvas::mouseReleaseEvent(QMouseEvent* event) {
    releaseAt(event->button(), event->position().toPoint());
}
