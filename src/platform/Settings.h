#pragma once

#include <QString>

// The application's own settings (the chosen printer, the owner's company and user name), kept in
// an INI file in the application folder so that the whole installation can be moved.
namespace Settings {

// Points the settings at another file (tests); empty restores the file of the application folder.
void setFile(const QString& path);
QString file();

// Creates the settings file with empty "Company" and "UserName" when it does not exist yet.
void ensureExists();
bool exists();

QString value(const QString& key);
// Writes only when the settings file exists, as the program never creates its key on its own.
bool setValue(const QString& key, const QString& value);

// 数据库设置: the shared store's URL (postgresql://…); empty for the folder's own store. Never a
// password: that belongs in libpq's password file.
inline QString store() {
    return value(QStringLiteral("Store"));
}
inline bool setStore(const QString& url) {
    return setValue(QStringLiteral("Store"), url);
}

inline QString printer() {
    return value(QStringLiteral("Printer"));
}

// "打印后确认": after the printing system took a job, the operator says whether the bill came out
// right before anything is recorded. Off unless set.
inline bool confirmAfterPrint() {
    return value(QStringLiteral("ConfirmPrint")) == QLatin1String("1");
}
inline bool setConfirmAfterPrint(bool on) {
    return setValue(QStringLiteral("ConfirmPrint"), on ? QStringLiteral("1") : QStringLiteral("0"));
}

// 打印机校准: a printer's correction, kept under the printer's name. A point p of the page (tenths of
// a millimetre from the paper's top-left corner) is drawn at L p + (x, y), where
// L = [[scaleX, -rotation], [rotation, scaleY]]: an offset (right and down positive) and, for a
// printer that also scales or skews, a scale per axis and a small rotation (radians). A printer
// never calibrated has the identity; one calibrated by its offset alone has L = 1.
struct PrinterOffset {
    int x = 0;
    int y = 0;
    double scaleX = 1;
    double scaleY = 1;
    double rotation = 0;
    bool operator==(const PrinterOffset&) const = default;
    bool offsetOnly() const { return scaleX == 1 && scaleY == 1 && rotation == 0; }
};
// "x,y" for an offset, "x,y,scaleX,scaleY,rotation" for the whole correction; anything else, or
// values beyond a printer's (10 cm, 10 % of scale, 0.1 radian), is no calibration.
PrinterOffset printerOffset(const QString& printer);
// The identity removes the printer's calibration. False when the settings file cannot be written.
bool setPrinterOffset(const QString& printer, PrinterOffset offset);

} // namespace Settings
