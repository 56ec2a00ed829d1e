/*
 * Exercises the business-unit, contact, own-account and purpose selectors of TBussSelectForm, and
 * the typed name carried into the quick-add dialog. Each test starts from a fresh TempAppFolder
 * seeded with three business units, two of which share the code "dup". A selector call blocks
 * while its dialog runs, so `watch` queues a zero-delay timer before the call. The timer fires
 * inside the dialog's event loop, records the listed rows, scripts the answer, and rejects the
 * dialog if it is still up so that the call returns.
 */
#include "reference/ReferenceTable.h"
#include "reference/ui/TAddBussAccountForm.h"
#include "reference/ui/TBussSelectForm.h"
#include "store/Schema.h"
#include "support/TempAppFolder.h"

#include <QApplication>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {
// Stores one row in "业务单位": the given name and code around fixed account, bank, province and city
// texts, in the order of Schema::businessUnitColumns.
void addUnit(const QString& name, const QString& code) {
    ReferenceTable(QStringLiteral("业务单位"))
        .append(Schema::businessUnitColumns(), {name, "6222", "工行", "江苏", "南京", code});
}

// Answers the dialog if it opens: records the first column of its rows, then runs `answer`.
struct DialogWatch {
    bool opened = false;
    QStringList rows;
};
// The watch is shared between the test and the timer lambda, so it outlives this function and can
// still be read after the selector returns. If no TBussSelectForm is the active modal widget when
// the timer fires, nothing is recorded and `opened` stays false.
std::shared_ptr<DialogWatch> watch(std::function<void(TBussSelectForm*)> answer) {
    auto w = std::make_shared<DialogWatch>();
    QTimer::singleShot(0, [w, answer] {
        auto* f = qobject_cast<TBussSelectForm*>(QApplication::activeModalWidget());
        if (!f)
            return;
        w->opened = true;
        for (int r = 0; r < f->candidateList->rowCount(); ++r)
            w->rows << f->candidateList->item(r, 0)->text();
        answer(f);
        // Rejecting a dialog that `answer` left open ends its event loop; without it the selector
        // call would never return.
        if (f->isVisible())
            f->reject();
    });
    return w;
}
} // namespace

// The selection dialog: when it shows, what it returns, and the names it always fills.
class TestBussSelect : public QObject {
    Q_OBJECT

    std::unique_ptr<TempAppFolder> m_folder;

private slots:
    // Seeds "甲" with code "ab", then "乙" and "丙" both with "dup", so "dup" yields two candidates
    // in that order.
    void init() {
        m_folder = std::make_unique<TempAppFolder>();
        addUnit(QStringLiteral("甲"), QStringLiteral("ab"));
        addUnit(QStringLiteral("乙"), QStringLiteral("dup"));
        addUnit(QStringLiteral("丙"), QStringLiteral("dup"));
    }
    void cleanup() { m_folder.reset(); }

    void singleCandidateTakenWithoutDialog() {
        TBussSelectForm form;
        QStringList values, names;
        auto w = watch([](TBussSelectForm*) {});
        // "AB" still finds the record coded "ab", so this lookup ignores letter case. A single
        // match is returned as 1 without showing the dialog.
        QCOMPARE(form.SelectBusinessUnit(QStringLiteral("AB"), values, names), 1);
        // Lets the queued timer run now; it finds no modal dialog, which is what the check below
        // relies on.
        QCoreApplication::processEvents();
        QVERIFY(!w->opened);
        QCOMPARE(form.windowTitle(), QStringLiteral("业务单位选择"));
        QCOMPARE(names, Schema::businessUnitColumns());
        // The selector returns 20 values; only the first six are the stored record's columns.
        QCOMPARE(values.size(), 20);
        QCOMPARE(values.mid(0, 6), (QStringList{"甲", "6222", "工行", "江苏", "南京", "ab"}));
    }

    void severalCandidates_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("chosen");
        // Escape cancels with -1 and leaves `values` untouched ("?"). Down then Enter moves from
        // "乙" to "丙" and accepts it, returning 1.
        QTest::newRow("Esc") << int(Qt::Key_Escape) << -1 << "?";
        QTest::newRow("down, Enter") << int(Qt::Key_Down) << 1 << "丙";
    }
    void severalCandidates() {
        QFETCH(int, key);
        QFETCH(int, result);
        QFETCH(QString, chosen);
        TBussSelectForm form;
        // The "?" seed lets the Escape row prove that a cancel writes no values.
        QStringList values{QStringLiteral("?")}, names;
        int columns = 0, room = 0;
        auto w = watch([key, &columns, &room](TBussSelectForm* f) {
            // Shown, the columns fill the grid: the last one takes what the others leave.
            for (int c = 0; c < f->candidateList->columnCount(); ++c)
                columns += f->candidateList->columnWidth(c);
            // The width is taken while the dialog is shown, because column widths are only settled
            // once the grid is laid out.
            room = f->candidateList->viewport()->width();
            QTest::keyClick(f->candidateList, Qt::Key(key));
            if (key != Qt::Key_Escape)
                QTest::keyClick(f->candidateList, Qt::Key_Return);
        });
        QCOMPARE(form.SelectBusinessUnit(QStringLiteral("DUP"), values, names), result);
        QVERIFY(w->opened);
        QCOMPARE(w->rows, (QStringList{"乙", "丙"}));
        QCOMPARE(values.first(), chosen);
        // The column names are filled on both paths, including the cancel.
        QCOMPARE(names.size(), 6);
        QCOMPARE(columns, room);
    }

    // The quick-add dialog continues the typed name: the first key does not replace it.
    void quickAddKeepsTheTypedName() {
        // Passes if the first key typed into the focused widget extends "ZZ" to "ZZa", i.e. the
        // typed text is neither selected nor replaced.
        TAddBussAccountForm form;
        QStringList values;
        QTimer::singleShot(0, [] {
            auto* d = qobject_cast<TAddBussAccountForm*>(QApplication::activeModalWidget());
            if (!d)
                return;
            QWidget* first = d->focusWidget();
            QTest::keyClick(first, Qt::Key_A);
            QTest::mouseClick(d->okButton, Qt::LeftButton);
        });
        QVERIFY(form.QuickAddBusinessUnit(QStringLiteral("ZZ"), values));
        QCOMPARE(values.first(), QStringLiteral("ZZa"));
    }

    void noCandidateFillsTheNames() {
        TBussSelectForm form;
        QStringList values{QStringLiteral("?")}, names{QStringLiteral("old")};
        // No contact matches, so no dialog can open and no watch is needed. The call returns -1,
        // replaces `names` and leaves `values` as it was.
        QCOMPARE(form.SelectContact(QStringLiteral("nobody"), values, names), -1);
        QCOMPARE(names, Schema::contactColumns());
        QCOMPARE(values, QStringList{QStringLiteral("?")});
        // With the own-account table empty, the call also returns -1, yet it still sets the names.
        QCOMPARE(form.SelectOwnAccount(values, names), -1);
        QCOMPARE(names, Schema::ownAccountColumns());
    }

    // An empty text lists every purpose in stored order. Clicking OK takes the first row, so the
    // call returns 1 with "货款".
    void purposesForAnEmptyText() {
        for (const char* p : {"货款", "运费"})
            ReferenceTable(QStringLiteral("票据用途"))
                .append(Schema::purposeColumns(), {QString::fromUtf8(p), "x"});
        TBussSelectForm form;
        QStringList values, names;
        auto w = watch([](TBussSelectForm* f) { QTest::mouseClick(f->okButton, Qt::LeftButton); });
        QCOMPARE(form.SelectPurpose(QString(), values, names), 1);
        QCOMPARE(w->rows, (QStringList{"货款", "运费"}));
        QCOMPARE(values.first(), QStringLiteral("货款"));
        QCOMPARE(form.windowTitle(), QStringLiteral("票据用途选择"));
    }
};

// Q_OBJECT is declared in this .cpp file, so the moc output included below is needed to build it.
QTEST_MAIN(TestBussSelect)
#include "tst_bussselect.moc"
