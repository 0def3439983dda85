// What the desktop program asks of the process, without a window toolkit: the exit confirmation, ending
// the process at once, trimming the heap and the processor affinity.
#pragma once

#include <functional>

#include "ui/window_surface.h"

namespace quorvane::app {

// Opens the exit confirmation "退出程序？" modally and returns when it has closed. Its "确 定" ends the
// process (end_process_now); "取 消" and its close box only close it.
void ask_exit(ui::WindowSurface& surface);

// "确 定" of the exit confirmation: `flush` (the cookie store), then ends the process with exit code 0 at
// once: running workers are not waited for and no destructor runs.
[[noreturn]] void end_process_now(const std::function<void()>& flush);

// Returns unused heap memory to the system (the 3000 ms trim timer).
void trim_working_set();

// Restricts every thread of the process to the first processor of its allowed set. False when the set
// cannot be read or a thread cannot be restricted.
bool restrict_to_first_cpu();

}  // namespace quorvane::app
