// Key preview: every key typed while the main window itself is the active
// window goes first to a handler, once, and then on to the focused control.
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class QKeyEvent;
class QWidget;
class QWindow;

namespace gbtrox::window {

// The character code of a typed key: 27 for Esc, 13 for Enter, else the
// first character of its text; 0 for a key with no character.
int CharacterCode(const QKeyEvent& key);

class KeyPreview : public QObject {
 public:
  // The handler gets the character code and says whether the key goes no
  // further (true only where the program ends).
  using Handler = std::function<bool(int character_code)>;

  KeyPreview(QWidget* window, Handler handler);

  // Watches the window's native window; called whenever the window is
  // shown, since Qt makes the native window on the first show.
  void Attach();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
  Handler handler_;
  QPointer<QWindow> watched_;
};

}  // namespace gbtrox::window
