#pragma once

#include <QIODevice>
#include <QString>

class QFile;

// Files chosen by the operator may be anything with a name: opening a FIFO blocks until another
// process writes to it, and a device never ends. These open only a regular file (or a symbolic
// link to one), without ever blocking on anything else.
namespace RegularFile {

// Why path cannot be read as a file, in the operator's words, or an empty string when it names a
// regular file: "没有这个文件" when nothing is there (a link to nothing too), "不是文件" for a
// folder, a FIFO, a device or a loop of symbolic links.
QString problem(const QString& path);
// The same for a descriptor that could not be opened or is open on something else; errnoValue is
// errno of the failed call, 0 when the descriptor is open.
QString problemOf(int errnoValue);

// Opens path read-only and returns the descriptor (close-on-exec), or -1 with the reason in *why.
int openForReading(const QString& path, QString* why);
// The same, handing the descriptor to file (which then owns it). A QFile opened from a descriptor
// reports no fileName(): its objectName is set to path instead (FileErrors reads it).
bool open(QFile& file, const QString& path, QString* why, QIODevice::OpenMode extraMode = {});

} // namespace RegularFile
