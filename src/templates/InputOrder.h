#pragma once

#include "templates/TemplateItem.h"

#include <QList>
#include <QStringList>

// The order in which the keyboard walks the input items of a bill (those shown for input). By
// default it is reading order by the items' frames on the form: lines from top to bottom and, on a
// line, from left to right. An item belongs to the line of the item above it in the sort when its
// top lies above that item's middle, so that frames drawn a little apart still read as one line.
// Positions are in tenths of a millimetre. Indexes are those of the list.
QList<int> ReadingOrder(const QList<TemplateItem>& items);

// The order a bill keeps by its items' names: the named input items first as named, then the
// input items it does not name in reading order. Names that are no input item are passed over,
// so that an empty list is reading order and an order kept from before a change stays usable.
QList<int> InputOrder(const QList<TemplateItem>& items, const QStringList& names);

// The names of the items in that order, as a bill keeps it.
QStringList InputOrderNames(const QList<TemplateItem>& items, const QList<int>& order);

// The order with the item moved to the position (0 first; clamped to the order's ends).
QList<int> MovedInOrder(QList<int> order, int item, int position);

// The input item after (step 1) or before (step -1) the item in the order; with an item outside
// the order, the first one (or the last one going back). -1 past either end or for an empty order.
int NextInputItem(const QList<int>& order, int item, int step);
