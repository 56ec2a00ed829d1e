#pragma once

#include "templates/FormScan.h"

// Reading scanned forms lives in a module of its own (tarvel-formscan.so), loaded the first time a
// scan is read: the image and text-recognition libraries it needs take longer to load than the
// rest of the program together, and every start, window or command, would pay for them.
namespace FormScanModule {

// FormScan::scanFile() through the module. Throws FormScanError, also when the module or one of
// its libraries cannot be loaded.
FormScanResult scanFile(const QString& path, const FormScanOptions& options);

// The entry point the module exports, and its type.
inline constexpr char EntryName[] = "tarvel_formscan_scan_file";
using Entry = bool (*)(const QString& path, const FormScanOptions& options, FormScanResult& result,
                       QString& error);

} // namespace FormScanModule
