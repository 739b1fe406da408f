#include "platform/events.h"

namespace platform {
namespace {
// Each thread has its own pump, pointer and hook: the window's belong to the
// window's thread, and code on another thread neither runs them nor sees them.
// The flag keeps DoEvents to one test on a thread without a pump.
thread_local bool t_pumpInstalled = false;
EventPump& Pump() {
    static thread_local EventPump pump;
    return pump;
}
thread_local MousePointer t_pointer = MousePointer::Default;
std::function<void(MousePointer)>& PointerHook() {
    static thread_local std::function<void(MousePointer)> hook;
    return hook;
}
}  // namespace

void DoEvents() {
    if (!t_pumpInstalled) return;
    // A copy, so that a pump which replaces itself while running stays alive.
    EventPump pump = Pump();
    if (pump) pump();
}

bool EventPumpInstalled() { return t_pumpInstalled; }

EventPump SetEventPump(EventPump pump) {
    EventPump previous = std::move(Pump());
    Pump() = std::move(pump);
    t_pumpInstalled = static_cast<bool>(Pump());
    return previous;
}

MousePointer GetMousePointer() { return t_pointer; }

void SetMousePointer(MousePointer pointer) {
    t_pointer = pointer;
    if (PointerHook()) PointerHook()(pointer);
}

void SetMousePointerHook(std::function<void(MousePointer)> hook) { PointerHook() = std::move(hook); }

}  // namespace platform
