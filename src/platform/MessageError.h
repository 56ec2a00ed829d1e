#pragma once

#include <QString>

#include <exception>
#include <stdexcept>

// A failure whose message is ready for the operator, kept in the text it was written in. The
// store's errors are of this kind, so that the dialogs every window shares show their message
// without knowing the store.
class MessageError : public std::runtime_error {
public:
    explicit MessageError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The operator's text of any failure: a MessageError's message, otherwise what() as text.
QString describeException(const std::exception& e);
