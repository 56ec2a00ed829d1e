/*
 * Reads one of two backup file layouts. In the legacy layout, the whole file is the database. In
 * the current layout, a version tag is followed by a 4-byte little-endian database length, the
 * database itself, and then length-prefixed pictures. The constructor opens the file and locates
 * the database; indexPictures must then be called with the expected picture count before any
 * picture can be extracted. Extraction copies byte ranges straight into target files, by
 * copy_file_range when it can, with a pread and pwrite fallback. Every problem is thrown as
 * std::runtime_error.
 */
#include "exchange/BackupFile.h"

#include "platform/FileErrors.h"
#include "platform/RegularFile.h"

#include <QDir>
#include <QFileDevice>
#include <QIODevice>
#include <QMutex>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {
constexpr qint64 kTagSize = 6;
constexpr qint64 kLengthSize = 4;
// Buffer size for the read/write fallback, 1 MiB.
constexpr qint64 kChunk = 1 << 20;
} // namespace

QByteArray BackupFile::versionTag() {
    return QByteArrayLiteral("B0.002");
}

// Writes the length little-endian: 0x01020304 becomes the bytes 04 03 02 01.
QByteArray BackupFile::encodeLength(quint32 length) {
    QByteArray b(kLengthSize, '\0');
    for (int i = 0; i < kLengthSize; ++i)
        b[i] = char((length >> (8 * i)) & 0xFF);
    return b;
}

void BackupFile::fail(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

BackupFile::BackupFile(const QString& path) : m_path(path) {
    // Only a regular file: a FIFO would block the import for good.
    QString why;
    if (!RegularFile::open(m_file, path, &why, QIODevice::Unbuffered))
        fail(QStringLiteral("无法打开备份文件 %1：%2").arg(path, why));
    m_size = m_file.size();
    // A file shorter than the tag, or whose first six bytes differ from it, is read as legacy, and
    // the whole file is taken as the database.
    if (m_size >= kTagSize && m_file.read(kTagSize) == versionTag()) {
        m_format = Format::Current;
        if (m_size < kTagSize + kLengthSize)
            damaged(QStringLiteral("文件在数据库长度之前结束"));
        m_dbOffset = kTagSize + kLengthSize;
        m_dbLength = readLength(kTagSize);
        // The length is compared against the bytes remaining, so no arithmetic is done on the
        // length read from the file. A 100-byte file allows at most 90 bytes of database.
        if (m_dbLength > m_size - m_dbOffset)
            damaged(QStringLiteral("数据库长度超出文件末尾"));
    } else {
        m_format = Format::Legacy;
        m_dbOffset = 0;
        m_dbLength = m_size;
    }
    // An empty file is read as legacy with length 0 and is rejected here.
    if (m_dbLength == 0)
        damaged(QStringLiteral("其中没有数据库"));
}

void BackupFile::damaged(const QString& detail) const {
    fail(QStringLiteral("备份文件 %1 已损坏：%2").arg(QDir::toNativeSeparators(m_path), detail));
}

quint32 BackupFile::readLength(qint64 offset) {
    if (!m_file.seek(offset))
        damaged(m_file.errorString());
    const QByteArray b = m_file.read(kLengthSize);
    if (b.size() != kLengthSize)
        damaged(QStringLiteral("长度无法读取"));
    quint32 v = 0;
    for (int i = 0; i < kLengthSize; ++i)
        v |= quint32(uchar(b[i])) << (8 * i);
    return v;
}

void BackupFile::extractDatabase(const QString& target) {
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        fail(QStringLiteral("无法建立临时数据库 %1：%2").arg(target, out.errorString()));
    copyRange(m_file, m_dbOffset, out, 0, m_dbLength);
}

void BackupFile::indexPictures(int count) {
    m_pictures.clear();
    if (m_format == Format::Legacy)
        return;
    // Pictures start right after the database. With count 2 and pictures of 3 and 5 bytes, pos
    // advances by 4+3 and then by 4+5, and must then equal m_size exactly. So trailing bytes, or a
    // count that is too low, are both reported.
    qint64 pos = m_dbOffset + m_dbLength;
    for (int i = 0; i < count; ++i) {
        if (m_size - pos < kLengthSize)
            damaged(QStringLiteral("第 %1 个图片记录缺失").arg(i + 1));
        const qint64 length = readLength(pos);
        pos += kLengthSize;
        if (length > m_size - pos)
            damaged(QStringLiteral("第 %1 个图片的长度超出文件末尾").arg(i + 1));
        m_pictures.append({pos, length});
        pos += length;
    }
    if (pos != m_size)
        damaged(QStringLiteral("图片记录之后还有多余的数据"));
}

// An index out of range reads as length 0, the same as an empty picture, so extractPicture returns
// false for both.
qint64 BackupFile::pictureLength(int index) const {
    return index >= 0 && index < m_pictures.size() ? m_pictures.at(index).length : 0;
}

bool BackupFile::extractPicture(int index, const QString& target) {
    if (pictureLength(index) == 0)
        return false;
    writePictureAt(index, target);
    return true;
}

void BackupFile::writePictureAt(int index, const QString& target) const {
    const Record& r = m_pictures.at(index);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        fail(QStringLiteral("无法建立图片文件 %1：%2").arg(target, out.errorString()));
    copyRange(m_file, r.offset, out, 0, r.length);
    // The disk starts on the picture now rather than all at once when the import syncs.
    ::sync_file_range(out.handle(), 0, r.length, SYNC_FILE_RANGE_WRITE);
}

void BackupFile::writeAt(QFileDevice& to, qint64 offset, const char* data, qint64 length) {
    while (length > 0) {
        errno = 0;
        const ssize_t n = ::pwrite(to.handle(), data, size_t(length), off_t(offset));
        // A write of zero bytes has no errno of its own, so it is reported as ENOSPC.
        if (n <= 0)
            fail(DeviceWriteFailure(to, n < 0 ? errno : ENOSPC));
        data += n;
        offset += n;
        length -= n;
    }
}

void BackupFile::copyRange(const QFileDevice& from, qint64 fromOffset, QFileDevice& to, qint64 toOffset,
                           qint64 length) {
    off_t in = fromOffset;
    off_t out = toOffset;
    bool inKernel = true;
    bool first = true;
    QByteArray buffer;
    while (length > 0) {
        errno = 0;
        ssize_t n = -1;
        if (inKernel) {
            n = ::copy_file_range(from.handle(), &in, to.handle(), &out, size_t(length), 0);
            // Only the first call may fall back. These errors mean the kernel copy can't serve
            // this pair of files, and since nothing has been copied yet, the loop restarts on the
            // buffered path. Errors after that are failures.
            if (n < 0 && first &&
                (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                inKernel = false;
                continue;
            }
            if (n < 0)
                fail(DeviceWriteFailure(to, errno));
        } else {
            // pread and writeAt use explicit offsets, so neither file's position moves.
            buffer.resize(std::min(length, kChunk));
            n = ::pread(from.handle(), buffer.data(), size_t(buffer.size()), in);
            if (n < 0)
                fail(DeviceReadFailure(from, errno));
            writeAt(to, out, buffer.constData(), n);
            in += n;
            out += n;
        }
        // Zero bytes while length still remains means the source ended early.
        if (n == 0)
            fail(DeviceReadFailure(from, 0));
        length -= n;
        first = false;
    }
}

void BackupFile::extractPictures(const QStringList& targets, const std::atomic_bool* stop) {
    // Both threads take picture indexes from this counter. The first failure is kept, and setting
    // next to count makes the other thread stop after its current picture.
    std::atomic<qsizetype> next{0};
    QMutex failureLock;
    QString failure;
    const qsizetype count = std::min<qsizetype>(targets.size(), m_pictures.size());
    const auto work = [&] {
        for (qsizetype i = next++; i < count; i = next++) {
            if (stop && *stop)
                return;
            // Entries with an empty target or an empty picture are skipped.
            if (targets.at(i).isEmpty() || m_pictures.at(i).length == 0)
                continue;
            try {
                writePictureAt(int(i), targets.at(i));
            } catch (const std::runtime_error& e) {
                const QMutexLocker lock(&failureLock);
                if (failure.isEmpty())
                    failure = QString::fromUtf8(e.what());
                next = count;
                return;
            }
        }
    };
    // Copying is the kernel's work: a second thread keeps a second core busy with it.
    std::thread helper(work);
    work();
    helper.join();
    if (!failure.isEmpty())
        fail(failure);
}
