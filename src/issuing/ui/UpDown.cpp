/*
 * Two auto-repeating arrow buttons in a 16-pixel column step an integer position that is kept
 * inside [m_min, m_max] and written into the associated line edit. An event filter on that edit
 * makes its Up and Down keys step the same way. position() prefers the number currently in the
 * edit, so typing and stepping share one value.
 */
#include "issuing/ui/UpDown.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

UpDown::UpDown(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_up = new QToolButton(this);
    m_down = new QToolButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {m_up, m_down}) {
        // The field keeps the focus while the arrows are used.
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRepeat(true);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        b->setFixedWidth(16);
        layout->addWidget(b);
    }
    setFixedWidth(16);
    connect(m_up, &QToolButton::clicked, this, [this] { stepBy(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { stepBy(-1); });
}

void UpDown::setAssociate(QLineEdit* edit) {
    // The previous field stops answering Up and Down.
    if (m_edit)
        m_edit->removeEventFilter(this);
    m_edit = edit;
    if (m_edit)
        m_edit->installEventFilter(this);
}

bool UpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            stepBy(key == Qt::Key_Up ? 1 : -1);
            // The key is consumed, so the field never sees it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void UpDown::setRange(int minimum, int maximum) {
    m_min = minimum;
    // A reversed range collapses to its minimum: setRange(5, 3) gives 5..5.
    m_max = std::max(minimum, maximum);
    m_position = std::clamp(m_position, m_min, m_max);
}

int UpDown::position() const {
    if (m_edit) {
        bool ok = false;
        const int typed = m_edit->text().trimmed().toInt(&ok);
        if (ok && typed >= m_min && typed <= m_max)
            return typed;
    }
    return m_position;
}

void UpDown::setPosition(int position) {
    m_position = std::clamp(position, m_min, m_max);
    if (m_edit)
        m_edit->setText(QString::number(m_position));
}

void UpDown::stepBy(int steps) {
    int next = position() + steps;
    if (m_wrap) {
        const int span = m_max - m_min + 1;
        // With wrapping, minute 59 plus one is 60, and ((60 − 0) % 60 + 60) % 60 = 0. Minute 0
        // minus one gives ((−1 % 60) + 60) % 60 = 59. Without wrapping, setPosition() clamps
        // instead.
        next = m_min + ((next - m_min) % span + span) % span;
    }
    setPosition(next);
}
