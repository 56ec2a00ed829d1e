#include "platform/LoadedLibrary.h"

#include <QTest>

#include <cstring>

namespace {
// The C library, with one function it has and one it lacks.
struct CLibrary : LoadedLibrary {
    decltype(&::strlen) strlen = nullptr;
    int (*absent)(int) = nullptr;
    explicit CLibrary(const char* soname, bool askForAbsent) : LoadedLibrary(soname) {
        strlen = reinterpret_cast<decltype(strlen)>(symbol("strlen"));
        if (askForAbsent)
            absent = reinterpret_cast<decltype(absent)>(symbol("tarvel_no_such_function"));
    }
};
} // namespace

// What the operator is told when a library loaded at first use is missing or too old comes from
// here; a library that is there answers through its pointers.
class TestLoadedLibrary : public QObject {
    Q_OBJECT
private slots:
    void aLibraryThatIsThereAnswers() {
        const CLibrary c("libc.so.6", false);
        QVERIFY2(c.missing().isEmpty(), qPrintable(c.missing()));
        QVERIFY(c.strlen);
        QCOMPARE(c.strlen("票据"), std::strlen("票据"));
    }

    void aMissingFunctionIsNamed() {
        const CLibrary c("libc.so.6", true);
        QCOMPARE(c.missing(), QString::fromUtf8("libc.so.6 没有函数 tarvel_no_such_function"));
        QVERIFY(c.strlen);
        QVERIFY(!c.absent);
    }

    void aMissingLibraryIsNamed() {
        const CLibrary c("libtarvel-not-installed.so.1", true);
        QVERIFY2(c.missing().contains(QStringLiteral("libtarvel-not-installed.so.1")),
                 qPrintable(c.missing()));
        QVERIFY(!c.strlen);
    }
};

QTEST_GUILESS_MAIN(TestLoadedLibrary)
#include "tst_loadedlibrary.moc"
