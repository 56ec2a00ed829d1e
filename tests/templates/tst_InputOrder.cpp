#include "templates/InputOrder.h"

#include <QtTest>

namespace {
struct Box {
    int left, top, right, bottom;
    bool input = true;
};

// Items named by their index, frames in tenths of a millimetre.
QList<TemplateItem> itemsOf(const QList<Box>& boxes) {
    QList<TemplateItem> items;
    for (const Box& b : boxes) {
        TemplateItem item;
        item.name = QString::number(items.size());
        item.showInput = b.input;
        item.left = b.left;
        item.top = b.top;
        item.width = b.right - b.left;
        item.height = b.bottom - b.top;
        items << item;
    }
    return items;
}
} // namespace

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
        QTest::newRow("a box below the middle starts a new line")
            << QList<Box>{{200, 0, 260, 20}, {0, 11, 100, 31}} << QList<int>{0, 1};
        QTest::newRow("items only printed are left out")
            << QList<Box>{{0, 0, 50, 20, false}, {0, 30, 50, 50}, {100, 0, 150, 20}} << QList<int>{2, 1};
        QTest::newRow("no input items") << QList<Box>{{0, 0, 50, 20, false}} << QList<int>{};
    }
    void readingOrder() {
        QFETCH(QList<Box>, boxes);
        QFETCH(QList<int>, order);
        QCOMPARE(ReadingOrder(itemsOf(boxes)), order);
    }

    // A kept order names items; what it leaves out follows in reading order, and names of items
    // that are gone or no longer input are passed over.
    void keptOrder_data() {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("order");
        QTest::newRow("none kept") << QStringList{} << QList<int>{3, 0, 1};
        QTest::newRow("all named") << QStringList{"1", "3", "0"} << QList<int>{1, 3, 0};
        QTest::newRow("some named") << QStringList{"1"} << QList<int>{1, 3, 0};
        QTest::newRow("gone, printed only, twice") << QStringList{"9", "2", "0", "0"} << QList<int>{0, 3, 1};
    }
    void keptOrder() {
        QFETCH(QStringList, names);
        QFETCH(QList<int>, order);
        const QList<TemplateItem> items =
            itemsOf({{0, 100, 50, 120}, {100, 100, 150, 120}, {0, 0, 50, 20, false}, {0, 0, 50, 20}});
        QCOMPARE(InputOrder(items, names), order);
        QCOMPARE(InputOrder(items, InputOrderNames(items, order)), order);
    }

    void movedInOrder() {
        const QList<int> order{4, 2, 7};
        QCOMPARE(MovedInOrder(order, 7, 0), (QList<int>{7, 4, 2}));
        QCOMPARE(MovedInOrder(order, 4, 1), (QList<int>{2, 4, 7}));
        QCOMPARE(MovedInOrder(order, 4, 99), (QList<int>{2, 7, 4}));
        QCOMPARE(MovedInOrder(order, 2, -3), (QList<int>{2, 4, 7}));
        QCOMPARE(MovedInOrder(order, 5, 0), order);
    }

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

QTEST_APPLESS_MAIN(TestInputOrder)
#include "tst_InputOrder.moc"
