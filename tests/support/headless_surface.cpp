/*
 * Keeps an in-memory model of the program's controls and windows behind one mutex and answers
 * dialogs from queued scripts. The constructor seeds the controls from the form defaults, and
 * reads fall back to defaults for controls or properties never written. Click handlers, window
 * scripts, timers and observers are copied out under the lock and run after it is released, so
 * they can call back into the surface without deadlocking. Question and file-dialog answers are
 * used first in, first out, each once.
 */
#include "support/headless_surface.h"

#include <algorithm>

#include "common/encoding.h"
#include "common/gbk_literal.h"
#include "ui/form_defaults.h"

namespace quorvane::ui {

using namespace common::literals;

// Default texts are stored as GBK, converted from their UTF-8 values, as the window's controls
// would hold them.
HeadlessSurface::HeadlessSurface() {
    for (const TextDefault& entry : text_defaults()) {
        controls_[key_of(entry.control)].texts[entry.property] = common::utf8_to_gbk(entry.utf8_value);
    }
    for (const FlagDefault& entry : flag_defaults()) {
        controls_[key_of(entry.control)].flags[entry.property] = entry.value;
    }
    std::vector<std::string> items;
    for (std::string_view item : picture_failure_items()) {
        items.push_back(common::utf8_to_gbk(item));
    }
    ControlState& combo = controls_[key_of(main_window::kPictureFailureCombo)];
    combo.combo_items = std::move(items);
    // The numbers are set directly rather than through write_number, so neither combo's Text is
    // set here; the picture-failure combo starts with nothing selected, the price-rounding combo
    // on its first item.
    combo.numbers[NumberProperty::SelectedIndex] = kNoItem;
    ControlState& rounding = controls_[key_of(main_window::kPriceRoundingCombo)];
    for (std::string_view item : price_rounding_items()) {
        rounding.combo_items.push_back(common::utf8_to_gbk(item));
    }
    rounding.numbers[NumberProperty::SelectedIndex] = 0;
    // The main window exists from start-up; it is shown at the end of it.
    windows_[std::string(windows::kMain)].open = true;
}

std::string HeadlessSurface::read_text(ControlId control, TextProperty property) {
    std::lock_guard lock(mutex_);
    // find rather than operator[], so reading an unknown control adds no entry; it reads as empty
    // text, as does an unset property.
    auto found = controls_.find(key_of(control));
    if (found == controls_.end()) {
        return {};
    }
    auto text = found->second.texts.find(property);
    return text == found->second.texts.end() ? std::string() : text->second;
}

void HeadlessSurface::write_text(ControlId control, std::string_view value, TextProperty property) {
    std::lock_guard lock(mutex_);
    controls_[key_of(control)].texts[property] = std::string(value);
}

bool HeadlessSurface::read_flag(ControlId control, FlagProperty property) {
    std::lock_guard lock(mutex_);
    const bool fallback = property == FlagProperty::Visible;  // controls are visible unless hidden
    // A missing control or unset flag reads as the fallback: true for Visible, false for any other
    // flag, such as Checked.
    auto found = controls_.find(key_of(control));
    if (found == controls_.end()) {
        return fallback;
    }
    auto flag = found->second.flags.find(property);
    return flag == found->second.flags.end() ? fallback : flag->second;
}

void HeadlessSurface::write_flag(ControlId control, FlagProperty property, bool value) {
    std::lock_guard lock(mutex_);
    // Only checking a button touches its group; unchecking leaves the other buttons as they are.
    if (property == FlagProperty::Checked && value) {
        // A radio button that becomes checked unchecks the other buttons of its group.
        for (const std::vector<ControlId>& group : radio_groups()) {
            // In a group that holds the control, every member is unchecked, the control included,
            // and the last line then checks the control.
            if (std::find(group.begin(), group.end(), control) == group.end()) {
                continue;
            }
            for (const ControlId& other : group) {
                controls_[key_of(other)].flags[FlagProperty::Checked] = false;
            }
        }
    }
    controls_[key_of(control)].flags[property] = value;
}

int HeadlessSurface::read_number(ControlId control, NumberProperty property) {
    std::lock_guard lock(mutex_);
    auto found = controls_.find(key_of(control));
    if (found == controls_.end()) {
        // Unknown controls and unset numbers read as 0.
        return 0;
    }
    auto number = found->second.numbers.find(property);
    return number == found->second.numbers.end() ? 0 : number->second;
}

void HeadlessSurface::write_number(ControlId control, NumberProperty property, int value) {
    std::lock_guard lock(mutex_);
    ControlState& state = controls_[key_of(control)];
    // Only a control with combo items keeps Text in step with its index. With items {"a", "b"},
    // value 1 sets Text to "b" and value 5 is stored as kNoItem.
    if (property == NumberProperty::SelectedIndex && !state.combo_items.empty()) {
        // A combo box: an index outside its items selects nothing.
        if (value < 0 || value >= static_cast<int>(state.combo_items.size())) {
            value = kNoItem;
        }
        state.texts[TextProperty::Text] =
            value < 0 ? std::string() : state.combo_items[static_cast<std::size_t>(value)];
    }
    state.numbers[property] = value;
}

bool HeadlessSurface::window_visible(std::string_view window) {
    std::lock_guard lock(mutex_);
    // A window never seen reads as neither visible nor open.
    auto found = windows_.find(window);
    return found != windows_.end() && found->second.visible;
}

void HeadlessSurface::show_window(std::string_view window, bool visible) {
    std::lock_guard lock(mutex_);
    windows_[std::string(window)].visible = visible;
}

void HeadlessSurface::restore_window(std::string_view window) {
    std::lock_guard lock(mutex_);
    // Only the minimized flag changes; visibility stays as it was.
    windows_[std::string(window)].minimized = false;
}

void HeadlessSurface::open_window(std::string_view window, bool modal) {
    // The script is copied under the lock and run without it, so it can write controls or open and
    // close windows.
    WindowScript script;
    {
        std::lock_guard lock(mutex_);
        WindowState& state = windows_[std::string(window)];
        state.open = true;
        state.visible = true;
        auto found = window_scripts_.find(window);
        if (found != window_scripts_.end()) {
            script = found->second;
        }
    }
    if (script) {
        script(*this);
    }
    // A modal window is closed after its script returns, even if the script closed it already;
    // closing again just clears the flags again.
    if (modal) {
        close_window(window);
    }
}

void HeadlessSurface::close_window(std::string_view window) {
    std::lock_guard lock(mutex_);
    // operator[] means closing a window never seen records it as closed.
    WindowState& state = windows_[std::string(window)];
    state.open = false;
    state.visible = false;
}

bool HeadlessSurface::window_open(std::string_view window) {
    std::lock_guard lock(mutex_);
    auto found = windows_.find(window);
    return found != windows_.end() && found->second.open;
}

void HeadlessSurface::message_box(std::string_view text, std::string_view title, MessageIcon icon) {
    Message message{std::string(text), title.empty() ? "信息："_gbk : std::string(title), icon};
    std::vector<std::function<void(const Message&)>> observers;
    {
        std::lock_guard lock(mutex_);
        // The message is recorded before the observers run, so an observer that reads messages()
        // already finds it.
        messages_.push_back(message);
        observers = message_observers_;
    }
    for (const auto& observer : observers) {
        observer(message);
    }
}

bool HeadlessSurface::ask_yes_no(std::string_view text, std::string_view title) {
    Message message{std::string(text), std::string(title), MessageIcon::Information, true};
    std::vector<std::function<void(const Message&)>> observers;
    bool yes = false;
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(message);
        observers = message_observers_;
        // The answer is taken under the same lock that records the message, so two questions asked
        // at once never get the same queued answer.
        if (!question_answers_.empty()) {
            yes = question_answers_.front();
            question_answers_.pop_front();
        }
    }
    for (const auto& observer : observers) {
        observer(message);
    }
    return yes;
}

void HeadlessSurface::queue_question_answer(bool yes) {
    std::lock_guard lock(mutex_);
    question_answers_.push_back(yes);
}

// Nothing to do: every change to the model takes effect when it is written.
void HeadlessSurface::process_events() {}

std::optional<std::filesystem::path> HeadlessSurface::file_dialog(ControlId dialog, FileDialogMode) {
    std::lock_guard lock(mutex_);
    auto found = dialog_answers_.find(key_of(dialog));
    // A dialog with no answers queued, or with all of them used, is cancelled; a queued nullopt
    // also cancels but uses up that answer.
    if (found == dialog_answers_.end() || found->second.empty()) {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> answer = std::move(found->second.front());
    found->second.pop_front();
    return answer;
}

void HeadlessSurface::popup_menu(ControlId menu) {
    std::lock_guard lock(mutex_);
    // Only the menu's control name is recorded, not its window.
    shown_menus_.emplace_back(menu.control);
}

void HeadlessSurface::click(ControlId button) {
    std::function<void()> handler;
    {
        std::lock_guard lock(mutex_);
        // Clicking a button with no handler does nothing.
        auto found = click_handlers_.find(key_of(button));
        if (found != click_handlers_.end()) {
            handler = found->second;
        }
    }
    if (handler) {
        handler();
    }
}

void HeadlessSurface::set_clipboard_text(std::string_view text) {
    std::lock_guard lock(mutex_);
    clipboard_ = std::string(text);
}

void HeadlessSurface::open_with_shell(std::string_view address) {
    std::lock_guard lock(mutex_);
    opened_addresses_.emplace_back(address);
}

void HeadlessSurface::set_timer(std::string_view window, int, std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    // The period is ignored: timers run only when fire_timers is called, and the multimap lets a
    // window carry several.
    timers_.emplace(std::string(window), std::move(handler));
}

void HeadlessSurface::append_text(ControlId box, std::string_view text) {
    std::vector<std::function<void(ControlId, std::string_view)>> observers;
    {
        std::lock_guard lock(mutex_);
        // Appended text piles up on the box's Text property, while observers receive only the
        // newly appended piece.
        controls_[key_of(box)].texts[TextProperty::Text].append(text);
        observers = append_observers_;
    }
    for (const auto& observer : observers) {
        observer(box, text);
    }
}

void HeadlessSurface::set_click_handler(ControlId button, std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    // Setting a handler again replaces the earlier one; on_window_opened does the same for
    // scripts.
    click_handlers_[key_of(button)] = std::move(handler);
}

void HeadlessSurface::on_window_opened(std::string_view window, WindowScript script) {
    std::lock_guard lock(mutex_);
    window_scripts_[std::string(window)] = std::move(script);
}

void HeadlessSurface::queue_file_dialog_answer(ControlId dialog, std::optional<std::filesystem::path> path) {
    std::lock_guard lock(mutex_);
    dialog_answers_[key_of(dialog)].push_back(std::move(path));
}

void HeadlessSurface::on_message_box(std::function<void(const Message&)> observer) {
    std::lock_guard lock(mutex_);
    message_observers_.push_back(std::move(observer));
}

void HeadlessSurface::on_append_text(std::function<void(ControlId, std::string_view)> observer) {
    std::lock_guard lock(mutex_);
    append_observers_.push_back(std::move(observer));
}

void HeadlessSurface::set_combo_items(ControlId combo, std::vector<std::string> items) {
    std::lock_guard lock(mutex_);
    // Replacing the items leaves the stored SelectedIndex and Text alone until SelectedIndex is
    // next written.
    controls_[key_of(combo)].combo_items = std::move(items);
}

std::vector<HeadlessSurface::Message> HeadlessSurface::messages() const {
    std::lock_guard lock(mutex_);
    // Each accessor returns a copy taken under the lock, so the caller can keep it while other
    // threads change the surface.
    return messages_;
}

std::string HeadlessSurface::clipboard_text() const {
    std::lock_guard lock(mutex_);
    return clipboard_;
}

std::vector<std::string> HeadlessSurface::opened_addresses() const {
    std::lock_guard lock(mutex_);
    return opened_addresses_;
}

std::vector<std::string> HeadlessSurface::shown_menus() const {
    std::lock_guard lock(mutex_);
    return shown_menus_;
}

void HeadlessSurface::fire_timers(std::string_view window) {
    std::vector<std::function<void()>> handlers;
    {
        std::lock_guard lock(mutex_);
        // The handlers are copied before any runs, so a timer that a handler sets during this call
        // does not fire until the next one.
        auto [first, last] = timers_.equal_range(window);
        for (auto it = first; it != last; ++it) {
            handlers.push_back(it->second);
        }
    }
    for (const auto& handler : handlers) {
        handler();
    }
}

}  // namespace quorvane::ui
