/*
 * Runs the action and returns true; a thrown std::exception goes to the installed Prompter's error
 * dialog and gives false, while other exceptions propagate.
 */
#pragma once

#include "platform/MessageError.h"

#include <exception>

template <typename F> bool guarded(QWidget* parent, F&& action) {
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        Prompter::instance().error(parent, describeException(e));
        return false;
    }
}
