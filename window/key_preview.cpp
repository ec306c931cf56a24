#include "window/key_preview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QWidget>
#include <QWindow>

namespace gbtrox::window {

int CharacterCode(const QKeyEvent& key) {
  if (key.key() == Qt::Key_Escape) return 27;
  if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) return 13;
  return key.text().isEmpty() ? 0 : key.text().at(0).unicode();
}

KeyPreview::KeyPreview(QWidget* window, Handler handler)
    : QObject(window), window_(window), handler_(std::move(handler)) {}

void KeyPreview::Attach() {
  QWindow* native = window_->windowHandle();
  if (native == watched_) return;
  if (watched_ != nullptr) watched_->removeEventFilter(this);
  watched_ = native;
  if (native != nullptr) native->installEventFilter(this);
}

// The filter sits on the main window's own native window, not on the
// application: a key typed into a message box, the About box or the Open
// dialog arrives at that box's window and never here, and a key is seen
// here once, however far it travels up the controls afterwards (a filter on
// the application would see it again at every parent, also after a box
// opened by the key has closed and taken the focus with it).
bool KeyPreview::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || watched != watched_) return false;
  // Qt hands a key that reaches this window to an open menu or drop-down
  // list instead, and drops it while a modal box is open: neither is a key
  // typed into the window.
  if (QApplication::activePopupWidget() != nullptr || QApplication::activeModalWidget() != nullptr ||
      QWidget::keyboardGrabber() != nullptr) {
    return false;
  }
  // A menu closed with Esc leaves the menu bar in its keyboard mode, with
  // the focus: its keys choose menus, and Esc leaves it and gives the focus
  // back, as in other desktop programs. They are not typed into the window.
  if (qobject_cast<QMenuBar*>(QApplication::focusWidget()) != nullptr) return false;
  const int code = CharacterCode(*static_cast<QKeyEvent*>(event));
  return code != 0 && handler_(code);
}

}  // namespace gbtrox::window
