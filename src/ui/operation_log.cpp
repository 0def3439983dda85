#include "ui/operation_log.h"

#include "common/gbk_literal.h"
#include "common/stamps.h"

namespace quorvane::ui {

using namespace common::literals;

std::string log_time_text(const std::tm& t) {
    std::string text = std::to_string(t.tm_year + 1900) + "年"_gbk + std::to_string(t.tm_mon + 1) + "月"_gbk +
                       std::to_string(t.tm_mday) + "日"_gbk;
    if (t.tm_sec != 0) {
        text += std::to_string(t.tm_hour) + "时"_gbk + std::to_string(t.tm_min) + "分"_gbk +
                std::to_string(t.tm_sec) + "秒"_gbk;
    } else if (t.tm_min != 0) {
        text += std::to_string(t.tm_hour) + "时"_gbk + std::to_string(t.tm_min) + "分"_gbk;
    } else if (t.tm_hour != 0) {
        text += std::to_string(t.tm_hour) + "时"_gbk;
    }
    return text;
}

std::string log_time_now() {
    return log_time_text(common::local_now().time);
}

void OperationLog::log_line(std::string_view text) {
    std::string line = log_time_now();
    line.append(text);
    surface_.append_text(main_window::kLogBox, line);
}

void OperationLog::append(std::string_view text) {
    surface_.append_text(main_window::kLogBox, text);
}

}  // namespace quorvane::ui
