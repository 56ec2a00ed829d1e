/*
 * Checks the order in which a bill's input items are visited. ReadingOrder lists the indices of
 * items shown for input line by line from top to bottom, and left to right within a line.
 * NextInputItem steps through that list in either direction. The bills are built from bare boxes,
 * so only position and the input flag decide the order.
 */
#include "issuing/InputOrder.h"

#include <QtTest>

namespace {
// A bare item box in pixels; input false marks an item that is only printed, which the order must
// skip.
struct Box {
    int left, top, right, bottom;
    bool input = true;
};

// Items are named by their index and given empty values, so the expected orders are indices into
// the box list.
FilledBill billOf(const QList<Box>& boxes) {
    FilledBill bill;
    for (const Box& b : boxes) {
        TemplateItem item;
        item.name = QString::number(bill.count());
        item.showInput = b.input;
        item.box = PixelRect{b.left, b.top, b.right, b.bottom};
        bill.items << item;
        bill.values << QString();
    }
    return bill;
}
} // namespace

// Registered so that QList<Box> can serve as a test data column.
Q_DECLARE_METATYPE(Box)

class TestInputOrder : public QObject {
    Q_OBJECT
private slots:
    void readingOrder_data() {
        QTest::addColumn<QList<Box>>("boxes");
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("template order upside down")
            << QList<Box>{{0, 100, 50, 120}, {0, 50, 50, 70}, {0, 0, 50, 20}} << QList<int>{2, 1, 0};
        QTest::newRow("a line from left to right")
            << QList<Box>{{300, 10, 350, 30}, {0, 10, 50, 30}, {100, 10, 150, 30}} << QList<int>{1, 2, 0};
        // A box two pixels higher is still on the line of the amount to its left.
        QTest::newRow("boxes a little out of line")
            << QList<Box>{{0, 40, 100, 60}, {200, 38, 260, 58}, {0, 80, 50, 100}} << QList<int>{0, 1, 2};
        // The first box's middle is at 10 (0 to 20); the second starts at 11, below that middle,
        // so it opens a new line though it stands further left.
        QTest::newRow("a box below the middle starts a new line")
            << QList<Box>{{200, 0, 260, 20}, {0, 11, 100, 31}} << QList<int>{0, 1};
        QTest::newRow("items only printed are left out")
            << QList<Box>{{0, 0, 50, 20, false}, {0, 30, 50, 50}, {100, 0, 150, 20}} << QList<int>{2, 1};
        QTest::newRow("no input items") << QList<Box>{{0, 0, 50, 20, false}} << QList<int>{};
    }
    void readingOrder() {
        QFETCH(QList<Box>, boxes);
        QFETCH(QList<int>, order);
        QCOMPARE(ReadingOrder(billOf(boxes)), order);
    }

    // A step of 1 moves forward and -1 moves back; -1 comes back past either end of the order.
    void nextAndPrevious() {
        const QList<int> order{4, 2, 7};
        QCOMPARE(NextInputItem(order, 4, 1), 2);
        QCOMPARE(NextInputItem(order, 2, -1), 4);
        QCOMPARE(NextInputItem(order, 7, 1), -1);
        QCOMPARE(NextInputItem(order, 4, -1), -1);
        // From nowhere (no item yet, or an item left out) the walk starts at an end.
        QCOMPARE(NextInputItem(order, -1, 1), 4);
        QCOMPARE(NextInputItem(order, 5, -1), 7);
        QCOMPARE(NextInputItem({}, -1, 1), -1);
    }
};

// The tests build plain data and need no application object.
QTEST_APPLESS_MAIN(TestInputOrder)
#include "tst_InputOrder.moc"
