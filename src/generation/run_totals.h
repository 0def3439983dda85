// The three totals of a run as both programs show them at its end: "下载总数： N", "成功下载： N" and
// "下载失败： N" (GBK), from the run's counts.
#pragma once

#include <array>
#include <string>

#include "generation/generation_run.h"

namespace quorvane::generation {

// Total, successes, failures, in that order.
std::array<std::string, 3> run_totals_lines(const GenerationRun& run);

}  // namespace quorvane::generation
