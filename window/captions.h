// Writes one language's captions from the caption table into the controls.
#pragma once

#include <QTranslator>

#include "window/ui_texts.h"

class QObject;

namespace gbtrox::window {

// Every row of kCaptionRows, in the table's order, into the control of that
// name under window: a menu's title, an item's or a button's text, a
// label's text, or the third item of a drop-down list.
void SetCaptions(QObject* window, Language language);

// Qt's own texts (the labels and buttons of its Open dialog, the OK of a
// message box) in the window's language: Qt's translation of them, as the
// system holds it (Debian's qt6-translations-l10n), or Qt's English where
// it has none.
class QtTexts {
 public:
  void Use(Language language);

 private:
  QTranslator translator_;
  bool installed_ = false;
};

}  // namespace gbtrox::window
