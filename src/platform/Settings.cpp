/*
 * Reads and writes the application's INI settings inside one group, opening a fresh QSettings for
 * every call. setFile() can redirect the file away from AppPaths::settingsFile(). value() and
 * setValue() do nothing while the file is missing; ensureExists() creates it. A printer's
 * calibration is stored under PrinterOffset/ plus the percent-encoded printer name, as a comma
 * list.
 */
#include "platform/Settings.h"

#include "platform/AppPaths.h"

#include <QFileInfo>
#include <QUrl>

#include <QSettings>
#include <cmath>
#include <cstdlib>

namespace {
// Empty means the default file from AppPaths.
QString g_file;
const QString kGroup = QStringLiteral("Tarvel智能票据打印");
} // namespace

namespace Settings {

void setFile(const QString& path) {
    g_file = path;
}

QString file() {
    return g_file.isEmpty() ? AppPaths::settingsFile() : g_file;
}

bool exists() {
    return QFileInfo::exists(file());
}

void ensureExists() {
    if (exists())
        return;
    QSettings s(file(), QSettings::IniFormat);
    s.beginGroup(kGroup);
    s.setValue(QStringLiteral("Company"), QString());
    s.setValue(QStringLiteral("UserName"), QString());
    s.endGroup();
    s.sync();
}

QString value(const QString& key) {
    if (!exists())
        return {};
    QSettings s(file(), QSettings::IniFormat);
    // "group/key" addresses key inside the group, whatever group the file lists first.
    return s.value(kGroup + QLatin1Char('/') + key).toString();
}

bool setValue(const QString& key, const QString& v) {
    if (!exists())
        return false;
    QSettings s(file(), QSettings::IniFormat);
    s.setValue(kGroup + QLatin1Char('/') + key, v);
    s.sync();
    // Reports failure only after sync(), when the write has been attempted.
    return s.status() == QSettings::NoError;
}

namespace {
// Printer names may hold "/", "=" or a backslash, which the settings file gives a meaning of its own.
QString offsetKey(const QString& printer) {
    // Percent-encoding turns "HP/1" into "HP%2F1", a single key segment.
    return QStringLiteral("PrinterOffset/") + QString::fromLatin1(QUrl::toPercentEncoding(printer));
}
} // namespace

PrinterOffset printerOffset(const QString& printer) {
    const QStringList parts = value(offsetKey(printer)).split(QLatin1Char(','));
    PrinterOffset offset;
    bool okX = false, okY = false;
    // Any count other than 2 or 5, including the single empty part of a missing value, leaves okX
    // false and yields the identity. "12,-5" gives x 12 and y −5 with the scales at 1.
    // "12,-5,1.05,0.98,0.01" is kept, but a scaleX of 1.2 yields the identity.
    if (parts.size() == 2 || parts.size() == 5) {
        offset.x = parts.at(0).trimmed().toInt(&okX);
        offset.y = parts.at(1).trimmed().toInt(&okY);
    }
    if (parts.size() == 5) {
        bool ok[3] = {false, false, false};
        offset.scaleX = parts.at(2).trimmed().toDouble(&ok[0]);
        offset.scaleY = parts.at(3).trimmed().toDouble(&ok[1]);
        offset.rotation = parts.at(4).trimmed().toDouble(&ok[2]);
        if (!ok[0] || !ok[1] || !ok[2] || std::abs(offset.scaleX - 1) > 0.1 ||
            std::abs(offset.scaleY - 1) > 0.1 || std::abs(offset.rotation) > 0.1)
            return {};
    }
    // A value that is not two whole numbers of a sensible size is no calibration.
    constexpr int kLimit = 1000;
    // 1000 tenths of a millimetre is 10 cm.
    if (!okX || !okY || std::abs(offset.x) > kLimit || std::abs(offset.y) > kLimit)
        return {};
    return offset;
}

bool setPrinterOffset(const QString& printer, PrinterOffset offset) {
    if (!exists())
        return false;
    QSettings s(file(), QSettings::IniFormat);
    const QString key = kGroup + QLatin1Char('/') + offsetKey(printer);
    // The identity removes the key, so reading it back gives the identity again. Otherwise doubles
    // are written with 17 significant digits, enough to read back the same value.
    if (offset == PrinterOffset{})
        s.remove(key);
    else
        s.setValue(key, offset.offsetOnly() ? QStringLiteral("%1,%2").arg(offset.x).arg(offset.y)
                                            : QStringLiteral("%1,%2,%3,%4,%5")
                                                  .arg(offset.x)
                                                  .arg(offset.y)
                                                  .arg(offset.scaleX, 0, 'g', 17)
                                                  .arg(offset.scaleY, 0, 'g', 17)
                                                  .arg(offset.rotation, 0, 'g', 17));
    s.sync();
    return s.status() == QSettings::NoError;
}

} // namespace Settings
