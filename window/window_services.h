// What the window asks of the desktop: message boxes, the file-open dialog
// and the opener for addresses. Tests put their own in its place.
#pragma once

#include <QString>
#include <QUrl>

class QWidget;

namespace gbtrox::window {

class WindowServices {
 public:
  virtual ~WindowServices() = default;

  // A modal box with the text, an OK button, no icon, and the title as caption.
  virtual void ShowMessage(QWidget* parent, const QString& title, const QString& text);

  // A modal Open dialog; the full path of the chosen file, or empty when
  // the user cancelled. filter is in Qt's form.
  virtual QString GetOpenFileName(QWidget* parent, const QString& title, const QString& folder,
                                  const QString& filter);

  // Hands an address to the desktop's own opener and returns at once;
  // false where the desktop has no opener to hand it to.
  virtual bool OpenAddress(const QUrl& address);
};

}  // namespace gbtrox::window
