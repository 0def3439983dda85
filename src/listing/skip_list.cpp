/*
 * Builds the log line telling how many already copied offers a collection skipped.
 */
#include "listing/skip_list.h"

#include "common/gbk_literal.h"

namespace quorvane::listing {

using namespace common::literals;

std::string skipped_line(int skipped) {
    return "  已跳过 "_gbk + std::to_string(skipped) + " 个已复制过的宝贝\r\n"_gbk;
}

}  // namespace quorvane::listing
