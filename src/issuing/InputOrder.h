#pragma once

#include "issuing/FilledBill.h"

#include <QList>

// The order in which the keyboard walks the input items of a bill being filled: reading order by
// the items' screen boxes, lines from top to bottom and, on a line, from left to right. An item
// belongs to the line of the item above it in the sort when its top lies above that item's middle,
// so that boxes drawn a few pixels apart still read as one line.
QList<int> ReadingOrder(const FilledBill& bill);

// The input item after (step 1) or before (step -1) the item in the order; with an item outside
// the order, the first one (or the last one going back). -1 past either end or for an empty order.
int NextInputItem(const QList<int>& order, int item, int step);
