// What the desktop program asks of the process: ending it at once, trimming the heap and the processor
// affinity.
#pragma once

#include <functional>

namespace quorvane::app {

// "确 定" of the exit confirmation: `flush` (the cookie store), then ends the process with exit code 0 at
// once: running workers are not waited for and no destructor runs.
[[noreturn]] void end_process_now(const std::function<void()>& flush);

// Returns unused heap memory to the system (the 3000 ms trim timer).
void trim_working_set();

// Restricts every thread of the process to the first processor of its allowed set. False when the set
// cannot be read or a thread cannot be restricted.
bool restrict_to_first_cpu();

}  // namespace quorvane::app
