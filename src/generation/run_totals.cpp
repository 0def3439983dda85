/*
 * Builds the three end-of-run total lines, each a label followed by the run's total, success or
 * failure count in decimal.
 */
#include "generation/run_totals.h"

#include "common/gbk_literal.h"

namespace quorvane::generation {

std::array<std::string, 3> run_totals_lines(const GenerationRun& run) {
    using namespace common::literals;
    return {"下载总数： "_gbk + std::to_string(run.total()),
            "成功下载： "_gbk + std::to_string(run.success_count()),
            "下载失败： "_gbk + std::to_string(run.failure_count())};
}

}  // namespace quorvane::generation
