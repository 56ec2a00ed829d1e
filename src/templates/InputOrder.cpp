/*
 * Computes and edits the keyboard order of a bill's input items as lists of item indexes.
 * ReadingOrder groups items into lines and sorts each line by left edge. InputOrder puts the names
 * a bill keeps ahead of that order. InputOrderNames turns an order back into names, MovedInOrder
 * reorders it and NextInputItem steps through it.
 */
#include "templates/InputOrder.h"

#include <algorithm>

QList<int> ReadingOrder(const QList<TemplateItem>& items) {
    QList<int> inputs;
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).showInput)
            inputs << i;
    const auto item = [&items](int i) -> const TemplateItem& { return items.at(i); };
    // Stable, so items with equal tops keep their list order.
    std::stable_sort(inputs.begin(), inputs.end(), [&](int a, int b) { return item(a).top < item(b).top; });
    // Lines: each starts with the highest item not yet placed.
    QList<int> order;
    for (qsizetype start = 0; start < inputs.size();) {
        const TemplateItem& first = item(inputs.at(start));
        // The line's cut-off: with the first item at top 100 and height 50, middle is 125, and
        // each later item whose top is less than 125 joins the line. The 64-bit sum cannot
        // overflow.
        const qint64 middle = first.top + qint64(first.height) / 2;
        qsizetype end = start + 1;
        while (end < inputs.size() && item(inputs.at(end)).top < middle)
            ++end;
        QList<int> line = inputs.mid(start, end - start);
        std::stable_sort(line.begin(), line.end(), [&](int a, int b) { return item(a).left < item(b).left; });
        order << line;
        start = end;
    }
    return order;
}

QList<int> InputOrder(const QList<TemplateItem>& items, const QStringList& names) {
    const QList<int> reading = ReadingOrder(items);
    QList<int> order;
    for (const QString& name : names)
        for (int i : reading)
            if (items.at(i).name == name && !order.contains(i)) {
                order << i;
                break;
            }
    for (int i : reading)
        if (!order.contains(i))
            order << i;
    return order;
}

QStringList InputOrderNames(const QList<TemplateItem>& items, const QList<int>& order) {
    QStringList names;
    for (int i : order)
        names << items.at(i).name;
    return names;
}

QList<int> MovedInOrder(QList<int> order, int item, int position) {
    const qsizetype at = order.indexOf(item);
    if (at < 0)
        return order;
    order.removeAt(at);
    order.insert(std::clamp<qsizetype>(position, 0, order.size()), item);
    return order;
}

int NextInputItem(const QList<int>& order, int item, int step) {
    if (order.isEmpty())
        return -1;
    const qsizetype at = order.indexOf(item);
    if (at < 0)
        return step < 0 ? order.constLast() : order.constFirst();
    const qsizetype next = at + (step < 0 ? -1 : 1);
    return next >= 0 && next < order.size() ? order.at(next) : -1;
}
