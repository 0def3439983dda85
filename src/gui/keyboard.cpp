/*
 * Keyboard helpers that attach small event-filter objects or shortcuts to a widget; each helper
 * object is parented to that widget, so it lives and goes with it.
 */
#include "gui/keyboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QShortcut>
#include <QWidget>

namespace quorvane::gui {

namespace {

bool is_enter(const QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    // The keypad flag is masked off so the keypad's Enter counts like Return; any other modifier
    // means the press is not taken as Enter.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
}

// Watches the buttons of one window.
class EnterPressesButtons : public QObject {
  public:
    explicit EnterPressesButtons(QWidget& window) : QObject(&window) {
        // Only the buttons present at this point are watched; buttons added later are not.
        for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            button->installEventFilter(this);
        }
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button == nullptr || !is_enter(event)) {
            return false;
        }
        if (button->isEnabled()) {
            button->click();
        }
        // The Enter press is consumed even on a disabled button, so it never reaches the dialog's
        // default button.
        return true;
    }
};

class KeyAction : public QObject {
  public:
    KeyAction(QWidget& widget, int key, std::function<void()> action)
        : QObject(&widget), key_(key), action_(std::move(action)) {
        widget.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Only the bare key fires the action; with any modifier held, the event passes on.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == key_ &&
            static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
            action_();
            return true;
        }
        return false;
    }

  private:
    int key_;
    std::function<void()> action_;
};

}  // namespace

void press_buttons_with_enter(QWidget& window) {
    new EnterPressesButtons(window);
}

void show_focus_frame(QWidget& view) {
    const QString type = QString::fromLatin1(view.metaObject()->className());
    // Appends a rule keyed on the widget's class name, such as "QTreeView:focus { ... }", and
    // keeps the style sheet the widget already had.
    view.setStyleSheet(view.styleSheet() + type +
                       QStringLiteral(":focus { border: 2px solid palette(highlight); }"));
}

void close_with_escape(QWidget& window, std::function<void()> close) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    // WindowShortcut: Escape fires while the focus is anywhere in this window, child widgets
    // included.
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &window, [close = std::move(close)] { close(); });
}

void on_delete_key(QWidget& widget, std::function<void()> action) {
    new KeyAction(widget, Qt::Key_Delete, std::move(action));
}

}  // namespace quorvane::gui
