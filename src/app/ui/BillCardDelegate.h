#pragma once

#include <QStyledItemDelegate>

#include <functional>

#include <QTableWidget>

// Draws the bill list: a header card in row 0, then one card with a round marker per bill, and
// in red at its right end the bill's reminder of blank leaves when it has one.
class BillCardDelegate : public QStyledItemDelegate {
public:
    static constexpr int ReminderRole = Qt::UserRole + 1;

    BillCardDelegate(QTableWidget* grid, std::function<QColor()> background, std::function<int()> selected)
        : QStyledItemDelegate(grid), m_grid(grid), m_background(std::move(background)),
          m_selected(std::move(selected)) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QTableWidget* m_grid;
    std::function<QColor()> m_background;
    std::function<int()> m_selected;
};
