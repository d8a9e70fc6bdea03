#include "testPauses.h"

#include <windows.h>

#include <cstring>
#include <utility>

namespace testpause {

namespace {

PauseCounter* active = nullptr;
// Sleep itself, as the loader put it in the slot (the same for every counter).
void* originalSleep = nullptr;

// The slot of this executable's import address table that holds the named
// function, found through the names of the imports.
void** importSlot(const char* function)
{
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const auto& imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0) return nullptr;
    for (auto* module = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); module->Name;
         ++module) {
        if (module->OriginalFirstThunk == 0) continue; // no names to go by
        auto* name = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->OriginalFirstThunk);
        auto* slot = reinterpret_cast<IMAGE_THUNK_DATA*>(base + module->FirstThunk);
        for (; name->u1.AddressOfData; ++name, ++slot) {
            if (IMAGE_SNAP_BY_ORDINAL(name->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + name->u1.AddressOfData);
            if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) == 0)
                return reinterpret_cast<void**>(&slot->u1.Function);
        }
    }
    return nullptr;
}

void writeSlot(void** slot, void* value)
{
    DWORD protection = 0;
    VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
    *slot = value;
    VirtualProtect(slot, sizeof *slot, protection, &protection);
}

} // namespace

PauseCounter::PauseCounter(std::function<void(int pause)> beforePause)
    : beforePause_(std::move(beforePause)), thread_(GetCurrentThreadId())
{
    if (active) return; // one at a time
    slot_ = importSlot("Sleep");
    if (!slot_) return;
    if (!originalSleep) originalSleep = *slot_;
    active = this;
    writeSlot(slot_, reinterpret_cast<void*>(&PauseCounter::countingSleep));
}

PauseCounter::~PauseCounter()
{
    if (!slot_) return;
    writeSlot(slot_, originalSleep);
    active = nullptr;
}

void __stdcall PauseCounter::countingSleep(unsigned long milliseconds)
{
    PauseCounter* counter = active;
    if (counter && GetCurrentThreadId() == counter->thread_) {
        ++counter->count_;
        if (counter->beforePause_) counter->beforePause_(counter->count_);
    }
    // Through the address saved from the slot: the slot now holds this function.
    reinterpret_cast<void(WINAPI*)(DWORD)>(originalSleep)(milliseconds);
}

} // namespace testpause
