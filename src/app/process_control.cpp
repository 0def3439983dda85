#include "app/process_control.h"

#include <dirent.h>
#include <malloc.h>
#include <sched.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quorvane::app {

void end_process_now(const std::function<void()>& flush) {
    if (flush) {
        flush();
    }
    std::fflush(nullptr);
    _exit(0);
}

void trim_working_set() {
    malloc_trim(0);
}

bool restrict_to_first_cpu() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof(allowed), &allowed) != 0) {
        return false;
    }
    int first = -1;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            first = cpu;
            break;
        }
    }
    if (first < 0) {
        return false;
    }
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    // The affinity belongs to each thread: restrict every thread that exists now; threads started later
    // inherit it from their creator.
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) {
        return sched_setaffinity(0, sizeof(one), &one) == 0;
    }
    bool ok = true;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') {
            continue;
        }
        const pid_t thread = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
        ok = sched_setaffinity(thread, sizeof(one), &one) == 0 && ok;
    }
    closedir(tasks);
    return ok;
}

}  // namespace quorvane::app
