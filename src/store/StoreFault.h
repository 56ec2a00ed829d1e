#pragma once

#include "store/StoreError.h"

// A store failure whose cause decides what the operator can do about it: a full disk or an
// unreachable server passes, so the start offers to try again; a damaged file wants a backup; a
// file of another program is left alone. `reason` is the cause alone, in the operator's words.
class StoreFault : public StoreError {
public:
    enum class Cause {
        Other,
        DiskFull,
        ServerUnreachable,
        NotAStore,
        Damaged,
    };

    StoreFault(Cause cause, const QString& message, const QString& reason = {})
        : StoreError(message), m_cause(cause), m_reason(reason.isEmpty() ? message : reason) {}

    Cause cause() const { return m_cause; }
    const QString& reason() const { return m_reason; }
    // Whether the same start may succeed when tried again.
    bool passing() const { return m_cause == Cause::DiskFull || m_cause == Cause::ServerUnreachable; }

private:
    Cause m_cause;
    QString m_reason;
};
