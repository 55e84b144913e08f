// Thread-exit callbacks through fiber-local storage, whose callback the
// system runs when a thread ends, after the C runtime's own cleanup.
#include "platform/thread.h"

#include <windows.h>

#include <utility>
#include <vector>

namespace platform {
namespace {

using ExitList = std::vector<std::pair<void (*)(void*), void*>>;

VOID WINAPI RunExitList(PVOID data) {
    ExitList* list = static_cast<ExitList*>(data);
    if (!list) return;
    for (const auto& c : *list) c.first(c.second);
    delete list;
}

DWORD Slot() {
    static const DWORD slot = ::FlsAlloc(RunExitList);
    return slot;
}

} // namespace

void AtThreadExit(void (*fn)(void*), void* arg) {
    const DWORD slot = Slot();
    if (slot == FLS_OUT_OF_INDEXES) return;  // the object outlives its thread
    ExitList* list = static_cast<ExitList*>(::FlsGetValue(slot));
    if (!list) {
        list = new ExitList;
        ::FlsSetValue(slot, list);
    }
    list->emplace_back(fn, arg);
}

} // namespace platform
