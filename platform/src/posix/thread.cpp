// Thread-exit callbacks through a thread_local list, which glibc destroys
// in good order.
#include "platform/thread.h"

#include <utility>
#include <vector>

namespace platform {
namespace {

struct ExitList {
    std::vector<std::pair<void (*)(void*), void*>> calls;
    ~ExitList() {
        for (const auto& c : calls) c.first(c.second);
    }
};

} // namespace

void AtThreadExit(void (*fn)(void*), void* arg) {
    thread_local ExitList list;
    list.calls.emplace_back(fn, arg);
}

} // namespace platform
