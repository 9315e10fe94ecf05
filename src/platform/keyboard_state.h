#pragma once
// The modifier keys as the window last saw them. Code below the window runs
// on search threads and cannot ask the window system; it reads this.
namespace platform {

void SetCtrlAndShiftHeld(bool held);
bool AreCtrlAndShiftHeld();

}  // namespace platform
