#include "templates/FormScanModule.h"

#include "templates/ItemType.h"
#include "templates/RenderEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include <mutex>

namespace {

// What the module takes from the program. The executable exports exactly these (FormScanHost.list);
// naming them here keeps them linked into every program that can load the module.
[[maybe_unused]] const void* const kHostFunctions[] = {
    reinterpret_cast<const void*>(&FontOfText),        reinterpret_cast<const void*>(&TemplateItem::newItem),
    reinterpret_cast<const void*>(&ItemTypes::isYear), reinterpret_cast<const void*>(&ItemTypes::isMonth),
    reinterpret_cast<const void*>(&ItemTypes::isDay),  reinterpret_cast<const void*>(&ItemTypes::isAmount),
};

FormScanModule::Entry loadEntry() {
    static std::mutex mutex;
    static FormScanModule::Entry entry = nullptr;
    const std::lock_guard<std::mutex> lock(mutex);
    if (entry)
        return entry;
    // Beside the program when built, in the package's library folder once installed.
    const QString dir = QCoreApplication::applicationDirPath();
    const QString beside = dir + QStringLiteral("/tarvel-formscan.so");
    const QString installed = dir + QStringLiteral("/../lib/tarvel/tarvel-formscan.so");
    const QString path = QFileInfo::exists(beside) ? beside : QDir::cleanPath(installed);
    if (!QFileInfo::exists(path))
        throw FormScanError(
            QStringLiteral("找不到扫描件识别模块 %1，请重新安装本程序").arg(QDir::toNativeSeparators(path)));
    // Kept loaded for the rest of the run: the recogniser keeps state of its own.
    static QLibrary library;
    library.setFileName(path);
    if (library.load())
        entry = reinterpret_cast<FormScanModule::Entry>(library.resolve(FormScanModule::EntryName));
    // What failed, loading (a missing library of its own) or finding the entry, is said by Qt.
    if (!entry)
        throw FormScanError(QStringLiteral("无法载入扫描件识别模块 %1：%2")
                                .arg(QDir::toNativeSeparators(path), library.errorString()));
    return entry;
}

} // namespace

namespace FormScanModule {

FormScanResult scanFile(const QString& path, const FormScanOptions& options) {
    const Entry entry = loadEntry();
    FormScanResult result;
    QString error;
    if (!entry(path, options, result, error))
        throw FormScanError(error);
    return result;
}

} // namespace FormScanModule
