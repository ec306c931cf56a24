// Writes one language's captions from the caption table into the controls.
#pragma once

#include "window/ui_texts.h"

class QObject;

namespace gbtrox::window {

// Every row of kCaptionRows, in the table's order, into the control of that
// name under window: a menu's title, an item's or a button's text, a
// label's text, or the third item of a drop-down list.
void SetCaptions(QObject* window, Language language);

}  // namespace gbtrox::window
