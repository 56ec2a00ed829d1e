// A printer's calibration: the offset the operator's measurements give, kept per printer in the
// settings, and handed to every page set up for that printer.
#include "platform/Settings.h"
#include "printing/PrintJob.h"
#include "printing/PrinterCalibration.h"
#include "support/TempAppFolder.h"
#include "templates/CheckPrintDefine.h"

#include <QFile>
#include <QPointF>

#include <QTest>
#include <cmath>

using Offset = Settings::PrinterOffset;
using Measured = QList<std::optional<QPoint>>;
Q_DECLARE_METATYPE(Measured)
Q_DECLARE_METATYPE(std::optional<Offset>)

class TestPrinterCalibration : public QObject {
    Q_OBJECT

private slots:
    void offsetFromMeasurements_data() {
        QTest::addColumn<Measured>("measured");
        QTest::addColumn<std::optional<Offset>>("expected");
        QTest::addColumn<QString>("why");
        const QList<QPoint> marks = PrinterCalibration::crosshairs(2100, 2970);
        QCOMPARE(marks.first(), QPoint(300, 300));
        QCOMPARE(marks.last(), QPoint(1800, 2670));
        const auto shifted = [&marks](int dx, int dy) {
            Measured m;
            for (const QPoint& p : marks)
                m << std::optional<QPoint>(p + QPoint(dx, dy));
            return m;
        };
        QTest::newRow("where meant") << shifted(0, 0) << std::optional<Offset>(Offset{0, 0}) << QString();
        // Landed 1.5 mm left and 0.7 mm down: the page moves right and up to make up for it.
        QTest::newRow("left and down")
            << shifted(-15, 7) << std::optional<Offset>(Offset{15, -7}) << QString();
        QTest::newRow("right and up")
            << shifted(22, -31) << std::optional<Offset>(Offset{-22, 31}) << QString();
        Measured two(marks.size());
        two[0] = marks[0] + QPoint(-1, 1);
        two[4] = marks[4] + QPoint(-2, 2); // means 1.5 and -1.5: halves away from zero
        QTest::newRow("two measured, halves") << two << std::optional<Offset>(Offset{2, -2}) << QString();
        Measured one(marks.size());
        one[2] = marks[2] + QPoint(100, -100); // exactly 10 mm still counts
        QTest::newRow("one, 10 mm") << one << std::optional<Offset>(Offset{-100, 100}) << QString();
        Measured slip = shifted(3, 3);
        slip[3] = marks[3] + QPoint(0, 101);
        QTest::newRow("typing slip") << slip << std::optional<Offset>()
                                     << QStringLiteral(
                                            "十字 4 量得的位置与应在的位置相差超过 10 毫米，请检查输入。");
        QTest::newRow("nothing measured") << Measured(marks.size()) << std::optional<Offset>()
                                          << QStringLiteral("请至少填入一个十字量得的位置。");
    }
    void offsetFromMeasurements() {
        QFETCH(Measured, measured);
        QFETCH(std::optional<Offset>, expected);
        QFETCH(QString, why);
        QString reason;
        const std::optional<Offset> got =
            PrinterCalibration::offsetFrom(PrinterCalibration::crosshairs(2100, 2970), measured, &reason);
        QCOMPARE(got.has_value(), expected.has_value());
        if (expected) {
            QCOMPARE(got->x, expected->x);
            QCOMPARE(got->y, expected->y);
        }
        QCOMPARE(reason, why);
    }

    // A printer simulated on the A4 sheet: it puts a point p at A p + t (a scale per axis, a rotation
    // in radians, a shift in tenths), and the operator reads its crosshairs to the tenth. The fit's
    // correction, printed again on the same printer, puts every crosshair within 0.1 mm of its
    // place; scale and rotation the ruler cannot tell are left out.
    void fitCorrectsScaleAndRotation_data() {
        QTest::addColumn<double>("scaleX");
        QTest::addColumn<double>("scaleY");
        QTest::addColumn<double>("rotation");
        QTest::addColumn<QPointF>("shift");
        QTest::addColumn<bool>("offsetOnly");
        QTest::newRow("shift alone") << 1.0 << 1.0 << 0.0 << QPointF(15, -7) << true;
        QTest::newRow("1 % longer, 1.5 mm right") << 1.0 << 1.01 << 0.0 << QPointF(15, 0) << false;
        QTest::newRow("0.5 % narrower, 1 mm up") << 0.995 << 1.0 << 0.0 << QPointF(0, -10) << false;
        QTest::newRow("turned 0.2 degrees") << 1.0 << 1.0 << 0.2 * M_PI / 180 << QPointF(-4, 6) << false;
        QTest::newRow("all at once") << 1.004 << 0.993 << -0.15 * M_PI / 180 << QPointF(21, 13) << false;
        QTest::newRow("scale below a tenth") << 1.0 << 1.0002 << 0.0 << QPointF(5, 5) << true;
    }
    void fitCorrectsScaleAndRotation() {
        QFETCH(double, scaleX);
        QFETCH(double, scaleY);
        QFETCH(double, rotation);
        QFETCH(QPointF, shift);
        QFETCH(bool, offsetOnly);
        const auto printer = [&](const QPointF& p) {
            return QPointF(scaleX * std::cos(rotation) * p.x() - scaleY * std::sin(rotation) * p.y(),
                           scaleX * std::sin(rotation) * p.x() + scaleY * std::cos(rotation) * p.y()) +
                   shift;
        };
        const QList<QPoint> marks = PrinterCalibration::crosshairs(2100, 2970);
        QList<std::optional<QPoint>> measured;
        for (const QPoint& m : marks)
            measured << printer(QPointF(m)).toPoint();
        QString why;
        const std::optional<PrinterCalibration::CalibrationFit> fit =
            PrinterCalibration::fitFrom(marks, measured, &why);
        QVERIFY2(fit, qPrintable(why));
        QCOMPARE(fit->offsetOnly, offsetOnly);
        QCOMPARE(fit->correction.offsetOnly(), offsetOnly);
        for (int i = 0; i < marks.size(); ++i) {
            const QPointF landed = printer(PrinterCalibration::corrected(fit->correction, QPointF(marks[i])));
            QVERIFY2(std::hypot(landed.x() - marks[i].x(), landed.y() - marks[i].y()) <= 1.0,
                     qPrintable(QStringLiteral("crosshair %1 lands at %2,%3")
                                    .arg(i + 1)
                                    .arg(landed.x())
                                    .arg(landed.y())));
            QVERIFY(fit->residuals.at(i).has_value());
            QVERIFY(std::hypot(fit->residuals.at(i)->x(), fit->residuals.at(i)->y()) <= 1.0);
        }
    }

    // The offset alone cannot correct a printer that stretches the page: the bottom crosshairs of
    // the sheet stay more than a millimetre off, while the fit's correction puts them in place.
    void offsetAloneLeavesAStretchedPageOff() {
        const QList<QPoint> marks = PrinterCalibration::crosshairs(2100, 2970);
        QList<std::optional<QPoint>> measured;
        for (const QPoint& m : marks)
            measured << QPoint(m.x() + 15, qRound(m.y() * 1.01));
        const std::optional<Offset> offset = PrinterCalibration::offsetFrom(marks, measured, nullptr);
        QVERIFY(offset);
        const double bottomMiss = 2670 * 1.01 + offset->y - 2670;
        QVERIFY2(bottomMiss > 10, qPrintable(QString::number(bottomMiss)));
        const std::optional<PrinterCalibration::CalibrationFit> fit =
            PrinterCalibration::fitFrom(marks, measured, nullptr);
        QVERIFY(fit && !fit->offsetOnly);
        const QPointF bottom = PrinterCalibration::corrected(fit->correction, QPointF(1800, 2670));
        QVERIFY(qAbs(bottom.y() * 1.01 - 2670) <= 1.0 && qAbs(bottom.x() + 15 - 1800) <= 1.0);
    }

    // A crosshair typed wrong stands apart from the others and is refused by its number; with
    // fewer than three crosshairs only the offset can be told.
    void fitRefusesASlipAndNeedsThreeCrosshairs() {
        const QList<QPoint> marks = PrinterCalibration::crosshairs(2100, 2970);
        QList<std::optional<QPoint>> measured;
        for (const QPoint& m : marks)
            measured << m + QPoint(10, 0);
        measured[4] = *measured[4] + QPoint(0, 60);
        QString why;
        QVERIFY(!PrinterCalibration::fitFrom(marks, measured, &why));
        QVERIFY2(why.contains(QStringLiteral("十字 5")), qPrintable(why));

        QList<std::optional<QPoint>> two{marks[0] + QPoint(10, 0), std::nullopt, std::nullopt,
                                         QPoint(marks[3].x() + 10, qRound(marks[3].y() * 1.01)),
                                         std::nullopt};
        const std::optional<PrinterCalibration::CalibrationFit> fit =
            PrinterCalibration::fitFrom(marks, two, &why);
        QVERIFY(fit && fit->offsetOnly);
        QVERIFY(!fit->residuals.at(1).has_value());
    }

    void textsOfAnOffset() {
        QCOMPARE(CalibrationMark(0, 0), QString());
        QCOMPARE(CalibrationMark(15, -7), QStringLiteral("已校准 +15/-7"));
        QCOMPARE(CalibrationMark(-3, 0), QStringLiteral("已校准 -3/+0"));
        QCOMPARE(PrinterCalibration::describe(Offset{15, -7}),
                 QStringLiteral("水平 +1.5 毫米（向右），垂直 -0.7 毫米（向上）"));
        QCOMPARE(PrinterCalibration::describe(Offset{-105, 0}),
                 QStringLiteral("水平 -10.5 毫米（向左），垂直 0.0 毫米"));
    }

    // Kept under each printer's name, whatever characters it holds; a page set up for a printer
    // carries its offset, a page for no printer (a PDF) none.
    void keptPerPrinterAndHandedToItsPages() {
        TempAppFolder app;
        Settings::ensureExists();
        const QString odd = QStringLiteral("HP/LaserJet = 2\\办公室");
        QVERIFY(Settings::setPrinterOffset(QStringLiteral("BillPDF"), Offset{15, -7}));
        QVERIFY(Settings::setPrinterOffset(odd, Offset{-3, 4}));
        QCOMPARE(Settings::printerOffset(QStringLiteral("BillPDF")), (Offset{15, -7}));
        QCOMPARE(Settings::printerOffset(odd), (Offset{-3, 4}));
        QCOMPARE(Settings::printerOffset(QStringLiteral("HP")), Offset{});

        CheckPrintDefine def;
        def.width = 1750;
        def.length = 800;
        const PrintJobSetup setup = pageSetupFor(def, QStringLiteral("BillPDF"));
        QCOMPARE(setup.offsetX, 15);
        QCOMPARE(setup.offsetY, -7);
        const PrintJobSetup none = pageSetupFor(def, QString());
        QCOMPARE(none.offsetX, 0);
        QCOMPARE(none.offsetY, 0);

        // 0, 0 removes the entry; a damaged entry is no calibration.
        QVERIFY(Settings::setPrinterOffset(odd, Offset{}));
        QFile file(Settings::file());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("LaserJet"));
        QVERIFY(Settings::setValue(QStringLiteral("PrinterOffset/BillPDF"), QStringLiteral("15;x")));
        QCOMPARE(Settings::printerOffset(QStringLiteral("BillPDF")), Offset{});
        QVERIFY(Settings::setValue(QStringLiteral("PrinterOffset/BillPDF"), QStringLiteral("99999,0")));
        QCOMPARE(Settings::printerOffset(QStringLiteral("BillPDF")), Offset{});

        // A correction with scale and rotation is kept whole and reaches the page.
        const Offset full{-15, 3, 1.0, 1.0 / 1.01, 0.0005};
        QVERIFY(Settings::setPrinterOffset(QStringLiteral("BillPDF"), full));
        QCOMPARE(Settings::printerOffset(QStringLiteral("BillPDF")), full);
        const PrintJobSetup scaled = pageSetupFor(def, QStringLiteral("BillPDF"));
        QCOMPARE(scaled.scaleY, 1.0 / 1.01);
        QCOMPARE(scaled.rotation, 0.0005);
        QVERIFY(Settings::setValue(QStringLiteral("PrinterOffset/BillPDF"), QStringLiteral("1,2,1.5,1,0")));
        QCOMPARE(Settings::printerOffset(QStringLiteral("BillPDF")), Offset{});
    }
};

QTEST_GUILESS_MAIN(TestPrinterCalibration)
#include "tst_PrinterCalibration.moc"
