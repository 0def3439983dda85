/*
 * A test helper that answers modal windows on the GUI thread. A 10 ms timer polls the active modal
 * widget, records what a message box or file dialog shows, and answers it from queues the test
 * filled beforehand. Message boxes get Ok, or else a queued yes, no or escape, with yes as the
 * default. File dialogs get a queued path, or are rejected when none is queued. Any other modal
 * window goes to the next queued callback, and wait_until keeps the event loop turning so these
 * polls run while a test waits.
 */
#include "modal_answerer.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

namespace quorvane::gui_test {

namespace {

// The dialog's own texts: captions of labels and buttons, tooltips, column titles, menu actions.
QStringList dialog_texts(QWidget& dialog) {
    // The window title comes first, then each child widget's tooltip and at most one caption, then
    // menu actions. Empty strings are removed at the end, so widgets without a tooltip add
    // nothing.
    QStringList texts{dialog.windowTitle()};
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        texts << widget->toolTip();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            texts << button->text();
        } else if (auto* label = qobject_cast<QLabel*>(widget)) {
            texts << label->text();
        } else if (auto* header = qobject_cast<QHeaderView*>(widget)) {
            for (int i = 0; i < header->count(); ++i) {
                texts << header->model()->headerData(i, header->orientation()).toString();
            }
        }
    }
    for (QAction* action : dialog.findChildren<QAction*>()) {
        texts << action->text();
    }
    texts.removeAll(QString());
    return texts;
}

}  // namespace

ModalAnswerer::ModalAnswerer() {
    // The timer fires only while the event loop runs, for example inside a modal window's exec or
    // in wait_until.
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start(10);
}

ModalAnswerer::~ModalAnswerer() = default;

void ModalAnswerer::queue_file(std::optional<QString> path) {
    files_.push_back(std::move(path));
}

void ModalAnswerer::queue_window(std::function<void(QWidget&)> answer) {
    windows_.push_back(std::move(answer));
}

void ModalAnswerer::queue_question_answer(bool yes) {
    question_answers_.push_back(yes);
}

void ModalAnswerer::queue_question_escape() {
    question_answers_.push_back(std::nullopt);
}

void ModalAnswerer::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    // A poll during the showing finds no visible modal widget and does nothing; the next tick
    // tries again.
    if (modal == nullptr || !modal->isVisible()) {
        return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        // Activation follows the showing: the box is given a moment to become the active window.
        if (QApplication::activeWindow() != box) {
            // pending_box_ remembers which box the wait began for, so a new box restarts the 1000
            // ms grace. After that the box is answered even if it never became active.
            if (box != pending_box_) {
                pending_box_ = box;
                pending_since_.start();
            }
            if (pending_since_.elapsed() < 1000) {
                return;
            }
        }
        pending_box_ = nullptr;
        ShownMessage shown;
        shown.title = box->windowTitle();
        shown.text = box->text();
        if (QWidget* parent = box->parentWidget()) {
            shown.parent_window = parent->window()->objectName();
        }
        // Counted as active only when the box is the active window and also holds the focus
        // widget.
        shown.active = QApplication::activeWindow() == box && box->isAncestorOf(QApplication::focusWidget());
        shown.stays_on_top = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            shown.ok_text = ok->text();
        }
        for (QAbstractButton* button : box->buttons()) {
            if (button->isVisible()) {
                shown.button_texts.push_back(button->text());
            }
        }
        if (QPushButton* default_button = box->defaultButton()) {
            shown.default_text = default_button->text();
        }
        messages_.push_back(shown);
        // An Ok button takes precedence over a question. A box with neither Ok nor Yes is simply
        // accepted.
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            ok->click();
        } else if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
            // A question: the program's own, or a file dialog's whether to replace a file.
            std::optional<bool> answer = true;
            if (!question_answers_.empty()) {
                answer = question_answers_.front();
                question_answers_.pop_front();
            }
            // queue_question_escape queued nullopt, which presses Escape instead of clicking a
            // button.
            if (!answer) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            // A false answer clicks No, but a box without a No button gets Yes anyway.
            QAbstractButton* no = box->button(QMessageBox::No);
            (*answer || no == nullptr ? yes : no)->click();
        } else {
            box->accept();
        }
        return;
    }
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        ShownFileDialog shown;
        shown.title = dialog->windowTitle();
        shown.directory = dialog->directory().absolutePath();
        if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
            shown.file_name = name->text();
        }
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>()) {
            if (QAbstractButton* cancel = buttons->button(QDialogButtonBox::Cancel)) {
                shown.cancel_text = cancel->text();
            }
        }
        shown.texts = dialog_texts(*dialog);
        file_dialogs_.push_back(shown);
        // A file dialog with no queued path is rejected, so an unplanned dialog ends as a cancel.
        std::optional<QString> answer;
        if (!files_.empty()) {
            answer = files_.front();
            files_.pop_front();
        }
        if (answer) {
            dialog->selectFile(*answer);
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept, through its public base
        } else {
            dialog->reject();
        }
        return;
    }
    // Another modal window is handed to a callback only when one is queued; otherwise it is left
    // open and met again on the next tick.
    if (!windows_.empty()) {
        auto answer = std::move(windows_.front());
        windows_.pop_front();
        answer(*modal);
    }
}

// Waits in 5 ms steps through QTest::qWait, which processes events, so the poll timer and queued
// calls run meanwhile. At the deadline the condition is checked once more, so a condition met at
// the last moment still counts.
bool wait_until(const std::function<bool()>& condition, int timeout_ms) {
    QDeadlineTimer deadline(timeout_ms);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return condition();
        }
        QTest::qWait(5);
    }
    return true;
}

}  // namespace quorvane::gui_test
