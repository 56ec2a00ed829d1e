// A name chosen in a file dialog can be a FIFO: opening it for reading waits for a writer that
// never comes. Definition files, backups, spreadsheets and form pictures are refused at once instead,
// as are a folder or a loop of symbolic links under such a name: "不是文件", not a missing file.
#include "exchange/LoadBackUpThread.h"
#include "platform/SpreadsheetError.h"
#include "reference/LoadBussAccountThread.h"
#include "store/BillStore.h"
#include "store/Database.h"
#include "store/Sql.h"
#include "support/TempAppFolder.h"
#include "templates/BillDefineFile.h"
#include "templates/PictureSize.h"
#include "templates/TemplateError.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

class TestFifoFiles : public QObject {
    Q_OBJECT

private slots:
    void init() {
        m_folder = std::make_unique<TempAppFolder>();
        // A regression blocks forever; the alarm ends the test program instead.
        alarm(60);
    }
    void cleanup() {
        alarm(0);
        m_folder.reset();
    }

    void fifoRefused_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("node");
        QTest::newRow("definition file") << QStringLiteral("x.BDF") << "fifo";
        QTest::newRow("backup") << QStringLiteral("x.SBF") << "fifo";
        QTest::newRow("spreadsheet") << QStringLiteral("x.xls") << "fifo";
        QTest::newRow("form picture") << QStringLiteral("x.jpg") << "fifo";
        QTest::newRow("folder named as a workbook") << QStringLiteral("x.xlsx") << "folder";
        QTest::newRow("link loop named as a workbook") << QStringLiteral("x.xlsx") << "loop";
        QTest::newRow("folder named as a backup") << QStringLiteral("x.SBF") << "folder";
        QTest::newRow("link loop named as a backup") << QStringLiteral("x.SBF") << "loop";
    }

    void fifoRefused() {
        QFETCH(QString, kind);
        QFETCH(QString, node);
        const QString path = m_folder->file(kind);
        if (node == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        else if (node == QLatin1String("loop"))
            QVERIFY(QFile::link(QFileInfo(path).fileName(), path));
        else
            QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QElapsedTimer timer;
        timer.start();
        if (kind.endsWith(QLatin1String(".BDF"))) {
            QVERIFY(!BillDefineFile::isIntact(path));
            QString error;
            QVERIFY(!BillDefineFile::read(path, &error));
            QCOMPARE(error, BillDefineFile::invalidFileMessage());
        } else if (kind.endsWith(QLatin1String(".SBF"))) {
            LoadBackUpThread load(path);
            try {
                load.run();
                QFAIL("the FIFO was imported");
            } catch (const std::runtime_error& e) {
                QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("不是文件")), e.what());
            }
        } else if (kind.endsWith(QLatin1String(".jpg"))) {
            // Chosen in the designer: its size is read, its kind looked at.
            try {
                ReadPictureSize(path);
                QFAIL("the FIFO was read as a picture");
            } catch (const TemplateError& e) {
                QVERIFY2(e.message().contains(QStringLiteral("不是文件")), qPrintable(e.message()));
            }
            QCOMPARE(BillStore::pictureKind(path), -1);
        } else {
            LoadBussAccountThread load(path);
            try {
                load.run();
                QFAIL("the FIFO was imported");
            } catch (const SpreadsheetError& e) {
                QVERIFY2(e.message().contains(QStringLiteral("不是文件")), qPrintable(e.message()));
            }
            QCOMPARE(Sql::rowCount(Database::get(Db::Bill), QStringLiteral("业务单位")), 0);
        }
        QVERIFY(timer.elapsed() < 5000);
    }

private:
    std::unique_ptr<TempAppFolder> m_folder;
};

QTEST_GUILESS_MAIN(TestFifoFiles)
#include "tst_fifofiles.moc"
