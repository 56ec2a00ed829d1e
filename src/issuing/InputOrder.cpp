/*
 * Computes the keyboard walking order of a bill's input items and steps through it. ReadingOrder
 * keeps only items with showInput, sorts them by box top, cuts them into lines and sorts each line
 * by box left. NextInputItem then moves one position through that list of item indexes.
 */
#include "issuing/InputOrder.h"

#include <algorithm>

QList<int> ReadingOrder(const FilledBill& bill) {
    QList<int> items;
    for (int i = 0; i < bill.count(); ++i)
        if (bill.items.at(i).showInput)
            items << i;
    const auto box = [&bill](int i) -> const PixelRect& { return bill.items.at(i).box; };
    std::stable_sort(items.begin(), items.end(), [&](int a, int b) { return box(a).top < box(b).top; });
    // Lines: each starts with the highest item not yet placed.
    QList<int> order;
    for (qsizetype start = 0; start < items.size();) {
        const PixelRect& first = box(items.at(start));
        // The middle is taken once, from the line's first (highest) item, and every later item is
        // tested against it. Example: tops 10, 14 and 40 with the first box spanning 10 to 30 give
        // middle 20, so 14 joins the line and 40 starts the next one.
        const int middle = (first.top + first.bottom) / 2;
        qsizetype end = start + 1;
        while (end < items.size() && box(items.at(end)).top < middle)
            ++end;
        QList<int> line = items.mid(start, end - start);
        std::stable_sort(line.begin(), line.end(), [&](int a, int b) { return box(a).left < box(b).left; });
        order << line;
        start = end;
    }
    return order;
}

int NextInputItem(const QList<int>& order, int item, int step) {
    if (order.isEmpty())
        return -1;
    const qsizetype at = order.indexOf(item);
    // An item missing from the order, such as one with showInput off, steps to an end of the
    // order.
    if (at < 0)
        return step < 0 ? order.constLast() : order.constFirst();
    const qsizetype next = at + (step < 0 ? -1 : 1);
    return next >= 0 && next < order.size() ? order.at(next) : -1;
}
