// Answers the modal windows that a GUI test's actions open (message boxes, file dialogs, the program's own
// modal windows) while the test waits, and records what they showed.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace quorvane::gui_test {

struct ShownMessage {
    QString title;
    QString text;
    QString parent_window;  // object name of the window the box belongs to; empty for none
    bool active = false;    // the box was the active window, with the keyboard focus
    bool stays_on_top = false;
    QString ok_text;           // the text of its OK button
    QStringList button_texts;  // the texts of all its shown buttons, in the box's order
    QString default_text;      // the text of its default button (Enter presses it)
};

struct ShownFileDialog {
    QString title;
    QString directory;    // the folder it showed
    QString file_name;    // the name in its file name box
    QString cancel_text;  // the text of its cancel button
    // Every caption, tooltip, column title and menu text the dialog shows (names of files excluded).
    QStringList texts;
};

class ModalAnswerer {
  public:
    ModalAnswerer();
    ~ModalAnswerer();

    // The next file dialog selects this path (accepted) or is cancelled (nullopt). With nothing queued a
    // file dialog is cancelled.
    void queue_file(std::optional<QString> path);
    // The next message box with the buttons Yes and No (a question) is answered so (true: Yes); with
    // nothing queued a question is answered Yes.
    void queue_question_answer(bool yes);
    // The next question is answered with the Escape key.
    void queue_question_escape();
    // The next modal window that is neither a message box nor a file dialog is handed to this function,
    // which must close it (with nothing queued it is left to the test).
    void queue_window(std::function<void(QWidget&)> answer);

    const std::vector<ShownMessage>& messages() const { return messages_; }
    void clear_messages() { messages_.clear(); }
    const std::vector<ShownFileDialog>& file_dialogs() const { return file_dialogs_; }

  private:
    void poll();

    QTimer timer_;
    std::deque<std::optional<QString>> files_;
    std::deque<std::function<void(QWidget&)>> windows_;
    std::deque<std::optional<bool>> question_answers_;  // nothing: Escape
    std::vector<ShownMessage> messages_;
    std::vector<ShownFileDialog> file_dialogs_;
    QPointer<QWidget> pending_box_;  // a message box seen before it became the active window
    QElapsedTimer pending_since_;
};

// Spins the event loop until the condition holds or the time passes; the condition's last value.
bool wait_until(const std::function<bool()>& condition, int timeout_ms = 5000);

}  // namespace quorvane::gui_test
