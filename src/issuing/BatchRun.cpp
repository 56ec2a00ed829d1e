/*
 * Works through a queue of review rows, one bill per printNext call, until the queue is empty, a
 * pause or stop is noticed, or a row does not print. rowsToPrint builds the queue and unchooses
 * rows that already printed unless printAgain approves them. printNext takes the next index, tells
 * rowStarting, and hands the row to PrintBatchRow. That call gets the shared look-up index and the
 * firstLeaf serial. end fixes the final state and empties the queue, so every later call just
 * returns that state.
 */
#include "issuing/BatchRun.h"

QList<int> BatchRun::rowsToPrint(QList<BatchRow>& rows,
                                 const std::function<bool(const BatchRow&)>& printAgain) {
    QList<int> queue;
    for (int i = 0; i < rows.size(); ++i) {
        BatchRow& row = rows[i];
        // Rows in Error are skipped but stay chosen; only already printed rows lose their choice.
        if (!row.chosen || row.state == BatchRow::State::Error)
            continue;
        // An empty printAgain counts as "no", so every printed row is dropped.
        if (row.state == BatchRow::State::Printed && !(printAgain && printAgain(row))) {
            row.chosen = false;
            continue;
        }
        queue << i;
    }
    return queue;
}

BatchRun::BatchRun(const BatchBill& bill, const QStringList& header, const ColumnMapping& mapping,
                   const PrintJobSetup& setup, QList<BatchRow>& rows, const QList<int>& queue)
    : m_bill(bill), m_header(header), m_mapping(mapping), m_setup(setup), m_rows(rows), m_queue(queue),
      m_total(int(queue.size())) {}

BatchRun::State BatchRun::printNext() {
    // Reset first, so a call that only ends the run reports that it sent no row.
    m_lastRow = -1;
    if (m_state != State::Running)
        return m_state;
    // A pause or stop asked for while the last row printed comes too late: the run is complete.
    if (m_queue.isEmpty())
        return end(State::Finished);
    if (m_stopAsked)
        return end(State::Stopped);
    if (m_pauseAsked)
        return end(State::Paused);
    m_lastRow = m_queue.takeFirst();
    if (rowStarting)
        rowStarting(m_lastRow);
    try {
        const PrintOutcome outcome =
            PrintBatchRow(m_bill, m_header, m_mapping, m_rows[m_lastRow], m_setup, &m_index, firstLeaf);
        if (outcome.kind != PrintOutcome::Recorded) {
            m_failure = outcome;
            return end(State::Failed);
        }
        // Only the first recorded row takes firstLeaf; once it is cleared, later rows take the
        // leaves that follow.
        firstLeaf.clear();
    } catch (...) {
        m_failure = PrintOutcome{PrintOutcome::NotPrinted, QString()};
        end(State::Failed);
        // The failure state is set before rethrowing, so the caller finds a Failed run. m_done is
        // not counted for this row.
        throw;
    }
    ++m_done;
    return m_state;
}

BatchRun::State BatchRun::end(State how) {
    m_state = how;
    // Clearing the queue is what keeps a finished, paused, stopped or failed run from sending any
    // more rows.
    m_queue.clear();
    return m_state;
}

// Lines are listed in row order, whether or not the rows are chosen.
QStringList PrintedLines(const QList<BatchRow>& rows) {
    QStringList printed;
    for (const BatchRow& row : rows)
        if (row.state == BatchRow::State::Printed)
            printed << QString::number(row.line);
    return printed;
}
