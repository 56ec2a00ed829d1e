/*
 * Turns any exception into operator text, preferring a MessageError's own message.
 */
#include "platform/MessageError.h"

QString describeException(const std::exception& e) {
    if (auto* s = dynamic_cast<const MessageError*>(&e))
        return s->message();
    return QString::fromLocal8Bit(e.what());
}
