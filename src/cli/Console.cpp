#include "cli/Console.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

namespace Console {

namespace {
void write(FILE* stream, const QString& line) {
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}
} // namespace

// Results are buffered (a listing of many rows is not a write per row); whatever went out before a
// message is flushed ahead of it, so that both keep their order on a terminal.
void out(const QString& line) {
    write(stdout, line);
}

void outFields(const QStringList& fields) {
    // One pass over the texts: a history of thousands of rows goes through here row by row.
    qsizetype size = fields.size();
    for (const QString& f : fields)
        size += f.size();
    QString line;
    line.reserve(size + 16);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += QLatin1Char('\t');
        const QString& f = fields.at(i);
        for (qsizetype c = 0; c < f.size(); ++c) {
            const QChar ch = f.at(c);
            switch (ch.unicode()) {
            case '\\':
                line += QLatin1String("\\\\");
                break;
            case '\t':
                line += QLatin1String("\\t");
                break;
            case '\r':
                // A line break is written as backslash and n, whether it is CR LF, LF or CR alone.
                if (c + 1 < f.size() && f.at(c + 1) == QLatin1Char('\n'))
                    ++c;
                line += QLatin1String("\\n");
                break;
            case '\n':
                line += QLatin1String("\\n");
                break;
            default:
                line += ch;
            }
        }
    }
    out(line);
}

void err(const QString& line) {
    std::fflush(stdout);
    write(stderr, line);
    std::fflush(stderr);
}

} // namespace Console

ProgressReport::ProgressReport(QString label)
    : m_label(std::move(label)), m_terminal(isatty(STDERR_FILENO)) {}

ProgressReport::~ProgressReport() {
    if (m_barShown)
        std::fputc('\n', stderr);
}

void ProgressReport::update(qint64 done, qint64 total) {
    if (total <= 0)
        return;
    const int percent = int(std::clamp<qint64>(done * 100 / total, 0, 100));
    if (m_terminal) {
        if (percent == m_lastPercent)
            return;
        m_lastPercent = percent;
        const int filled = percent * 30 / 100;
        const QString bar =
            QStringLiteral("\r%1 [%2%3] %4%")
                .arg(m_label, QString(filled, QLatin1Char('#')), QString(30 - filled, QLatin1Char('.')))
                .arg(percent, 3);
        const QByteArray bytes = bar.toUtf8();
        std::fflush(stdout);
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
        m_barShown = true;
        return;
    }
    const int tenth = percent / 10;
    if (tenth == m_lastTenth)
        return;
    m_lastTenth = tenth;
    Console::err(QStringLiteral("%1：%2%").arg(m_label).arg(tenth * 10));
}
