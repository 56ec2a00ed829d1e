/*
 * Holds one program-wide list of plain function hooks; runThreadEndHooks calls them in the order
 * added, without locking.
 */
#include "platform/Worker.h"

#include <vector>

namespace {
std::vector<void (*)()>& threadEndHooks() {
    static std::vector<void (*)()> hooks;
    return hooks;
}
} // namespace

void Worker::addThreadEndHook(void (*hook)()) {
    threadEndHooks().push_back(hook);
}

void Worker::runThreadEndHooks() {
    for (auto hook : threadEndHooks())
        hook();
}
