/*
 * Exercises the UI layer's time text and the HeadlessSurface that stands in for real windows. The
 * log time formatter drops trailing zero clock fields, and the operation log appends dated lines
 * to the log box. The surface keys each control by window as well as control number, starts from
 * the form defaults, and keeps radio groups exclusive. It runs scripted handlers when a modal
 * window opens, answers file dialogs only from a queue, and records message boxes. The last tests
 * check that a timed pause keeps handling events, and that worker threads can call the surface
 * while the test thread reads it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/gbk_literal.h"
#include "common/stamps.h"
#include "support/headless_surface.h"
#include "ui/operation_log.h"

namespace quorvane::ui {
namespace {

using namespace common::literals;

// Builds a time on one fixed day where only the clock fields vary; tm_year counts from 1900 and
// tm_mon from zero, so these values show as the year and month at the head of every expected text.
std::tm at(int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 3;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(LogTimeText, FourForms) {
    struct Case {
        int hour, minute, second;
        const char* expected;
    };
    // The table shows the rule: zero seconds are dropped, zero minutes only when the seconds are
    // also zero, and zero hours only when all three are zero. A zero minute before nonzero seconds
    // still prints, as 9:00:07 shows with its "0分".
    const Case cases[] = {
        {9, 5, 7, "2026年12月3日9时5分7秒"}, {9, 0, 7, "2026年12月3日9时0分7秒"},
        {9, 5, 0, "2026年12月3日9时5分"},    {0, 5, 0, "2026年12月3日0时5分"},
        {9, 0, 0, "2026年12月3日9时"},       {0, 0, 0, "2026年12月3日"},
    };
    for (const Case& c : cases) {
        // log_time_text returns GBK bytes, so it is converted to UTF-8 before comparing with the
        // UTF-8 literals in the table.
        EXPECT_EQ(common::gbk_to_utf8(common::log_time_text(at(c.hour, c.minute, c.second))), c.expected);
    }
}

TEST(OperationLog, AppendsDatedLinesToTheLogBox) {
    HeadlessSurface surface;
    OperationLog log(surface);
    // Each line carries its own leading spaces and CRLF; the find below checks that they reach the
    // box intact behind the date prefix.
    log.log_line("  first\r\n");
    log.log_line("  second\r\n");
    const std::string text = surface.read_text(main_window::kLogBox);
    EXPECT_NE(text.find("  first\r\n"), std::string::npos);
    EXPECT_LT(text.find("first"), text.find("second"));
    // rfind with position 0 can only match at the very start, so this checks that the box text
    // begins with '2', the first digit of the year in the date prefix.
    EXPECT_EQ(text.rfind("2", 0), 0u) << "every line starts with the date";
}

TEST(HeadlessSurface, ControlsWithTheSameNameInDifferentWindowsAreApart) {
    HeadlessSurface surface;
    // The main window's count label and the completion window's total label share one control
    // number, checked at the end, yet each keeps its own text.
    surface.write_text(main_window::kCountLabel, "12");
    surface.write_text(completion::kTotalLabel, "下载总数： 12"_gbk);
    EXPECT_EQ(surface.read_text(main_window::kCountLabel), "12");
    EXPECT_EQ(surface.read_text(completion::kTotalLabel), "下载总数： 12"_gbk);
    EXPECT_EQ(main_window::kCountLabel.control, completion::kTotalLabel.control);
}

TEST(HeadlessSurface, StartsFromTheFormDefaults) {
    HeadlessSurface surface;
    EXPECT_EQ(surface.read_text(main_window::kAddressBox), "");
    // The address box reads empty as text but holds its placeholder as a separate property.
    EXPECT_EQ(surface.read_text(main_window::kAddressBox, TextProperty::Placeholder), "请输入宝贝地址"_gbk);
    EXPECT_EQ(surface.read_text(main_window::kCountLabel), "0");
    EXPECT_EQ(surface.read_text(main_window::kPauseButton, TextProperty::Caption), "暂停"_gbk);
    // The combo starts with no selection, index -1, and its text stays empty until an index is
    // written; selecting index 1 then shows that item's caption.
    EXPECT_EQ(surface.read_number(main_window::kPictureFailureCombo, NumberProperty::SelectedIndex), -1);
    EXPECT_EQ(surface.read_text(main_window::kPictureFailureCombo), "");
    surface.write_number(main_window::kPictureFailureCombo, NumberProperty::SelectedIndex, 1);
    EXPECT_EQ(surface.read_text(main_window::kPictureFailureCombo), "删除图片"_gbk);
    // Stop starts disabled, Add starts visible and the page-range message starts hidden, as in the
    // form.
    EXPECT_TRUE(surface.read_flag(main_window::kStopButton, FlagProperty::Disabled));
    EXPECT_TRUE(surface.read_flag(main_window::kAddButton, FlagProperty::Visible));
    EXPECT_FALSE(surface.read_flag(page_range::kMessage, FlagProperty::Visible));
}

TEST(HeadlessSurface, RadioButtonsAreExclusiveWithinTheirGroup) {
    namespace m = main_window;
    HeadlessSurface surface;
    auto checked = [&](ControlId control) { return surface.read_flag(control, FlagProperty::Checked); };
    // Three radios belong to the link group and one to the assistant group; checking one clears
    // only the others in its own group.
    surface.write_flag(m::kRemoveLinksRadio, FlagProperty::Checked, true);
    surface.write_flag(m::kTaobaoAssistantRadio, FlagProperty::Checked, true);
    surface.write_flag(m::kReplaceLinksRadio, FlagProperty::Checked, true);
    EXPECT_TRUE(checked(m::kReplaceLinksRadio));
    EXPECT_FALSE(checked(m::kRemoveLinksRadio));
    EXPECT_FALSE(checked(m::kKeepLinksRadio));
    EXPECT_TRUE(checked(m::kTaobaoAssistantRadio)) << "the other group is untouched";
    surface.write_flag(m::kListingAssistantRadio, FlagProperty::Checked, true);
    EXPECT_FALSE(checked(m::kTaobaoAssistantRadio));
    // Unchecking touches only that button (loading an unknown stored value checks none of the group).
    surface.write_flag(m::kListingAssistantRadio, FlagProperty::Checked, false);
    // After the uncheck, neither assistant radio is checked, so a group can end with none checked.
    EXPECT_FALSE(checked(m::kListingAssistantRadio));
    EXPECT_FALSE(checked(m::kTaobaoAssistantRadio));
}

TEST(HeadlessSurface, ScriptsAnswerModalWindowsAndDialogs) {
    HeadlessSurface surface;
    int clicks = 0;
    // The confirm handler closes its own window, which is what lets the modal open_window below
    // return.
    surface.set_click_handler(page_range::kConfirmButton, [&] {
        ++clicks;
        surface.close_window(windows::kPageRange);
    });
    // Runs when the page-range window opens: it types a first page and clicks confirm, and that
    // click reaches the handler above at once, so clicks is 1 by the time open_window returns.
    surface.on_window_opened(windows::kPageRange, [](HeadlessSurface& s) {
        s.write_text(page_range::kFirstPageBox, "1");
        s.click(page_range::kConfirmButton);
    });
    surface.open_window(windows::kPageRange, true);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(surface.window_open(windows::kPageRange));
    EXPECT_EQ(surface.read_text(page_range::kFirstPageBox), "1");

    // With no answer queued, the dialog gives an empty result, which is read as a cancel; a queued
    // path is returned by the next call for that dialog.
    EXPECT_FALSE(surface.file_dialog(main_window::kListFileDialog, FileDialogMode::Open));
    surface.queue_file_dialog_answer(main_window::kListFileDialog, "/tmp/a.txt");
    EXPECT_EQ(surface.file_dialog(main_window::kListFileDialog, FileDialogMode::Open),
              std::filesystem::path("/tmp/a.txt"));

    // A message box called without a title is recorded with the default title checked below.
    surface.message_box("x");
    ASSERT_EQ(surface.messages().size(), 1u);
    EXPECT_EQ(surface.messages()[0].title, "信息："_gbk);
}

// A pause spends its time handling window events, not in one sleep.
TEST(WindowSurface, APauseHandlesEventsThroughoutItsTime) {
    // Overrides process_events to count its calls, so the test sees how many event rounds the
    // pause ran without any real window.
    struct CountingSurface : HeadlessSurface {
        void process_events() override { ++rounds; }
        int rounds = 0;
    };
    CountingSurface surface;
    const auto start = std::chrono::steady_clock::now();
    // 200 ms in slices of at most 10 ms: even a loaded machine whose sleeps overrun several times over
    // gives far more than the two rounds of a single sleep.
    surface.process_events_for(200);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(200));
    EXPECT_GE(surface.rounds, 5);
    surface.rounds = 0;
    // A zero-length pause still handles events once instead of returning at once.
    surface.process_events_for(0);
    EXPECT_EQ(surface.rounds, 1);
}

// Two workers write text, append to the log and toggle a flag while the test thread reads. The
// final checks show that no append was lost and that the address box holds one whole tag.
TEST(HeadlessSurface, WorkerCallsInterleaveSafelyWithTheWindowThread) {
    HeadlessSurface surface;
    constexpr int kCallsPerThread = 2000;
    std::atomic<bool> go{false};
    auto worker = [&](const char* tag) {
        // Each worker spins until the start flag is set, so both begin at about the same moment
        // and really overlap.
        while (!go) {
        }
        for (int i = 0; i < kCallsPerThread; ++i) {
            surface.write_text(main_window::kAddressBox, tag);
            surface.append_text(main_window::kLogBox, "x");
            if (i % 3 == 0) {
                surface.write_flag(main_window::kDeleteButton, FlagProperty::Disabled, i % 2 == 0);
            }
            (void)surface.read_flag(main_window::kDeleteButton, FlagProperty::Disabled);
        }
    };
    std::thread a(worker, "a");
    std::thread b(worker, "b");
    go = true;
    // Reads from the test thread while the workers run, in the place the window thread would take.
    for (int i = 0; i < 500; ++i) {
        (void)surface.read_text(main_window::kAddressBox);
        (void)surface.read_text(main_window::kLogBox);
    }
    a.join();
    b.join();
    const std::string last = surface.read_text(main_window::kAddressBox);
    EXPECT_TRUE(last == "a" || last == "b") << last;
    // Each of the two workers appends one character per iteration, so 2 × 2000 = 4000 characters
    // show that every append landed.
    EXPECT_EQ(surface.read_text(main_window::kLogBox).size(), 2u * kCallsPerThread);
}

}  // namespace
}  // namespace quorvane::ui
