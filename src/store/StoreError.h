#pragma once

#include "platform/MessageError.h"

// A failure of the store (a table that cannot be opened, created or written, a locked file, a
// missing column). Windows show its message; the operation stops where it failed.
class StoreError : public MessageError {
public:
    using MessageError::MessageError;
};
