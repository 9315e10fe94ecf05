/*
 * Keeps one process-wide flag that threads may share; relaxed access avoids a data race but orders
 * no other memory.
 */
#include "platform/keyboard_state.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<bool> g_bCtrlAndShiftHeld{false};
}  // namespace

void SetCtrlAndShiftHeld(bool held) { g_bCtrlAndShiftHeld.store(held, std::memory_order_relaxed); }
bool AreCtrlAndShiftHeld() { return g_bCtrlAndShiftHeld.load(std::memory_order_relaxed); }

}  // namespace platform
