// The faces and colours the window's controls are drawn with.
#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace gbtrox::window {

inline constexpr QColor kRed{255, 0, 0};
inline constexpr QColor kBlue{0, 0, 255};

QFont ComicSans(double points, bool bold = false);
// "MS Sans Serif" 8.25, the window's own face and that of the two links.
QFont SansSerif(bool underline = false);
// The colour of a control's text in every state of the window.
void SetTextColour(QWidget* widget, const QColor& colour);

// Asks Qt for stand-ins of the faces the window names where they are missing.
void InstallFontSubstitutes();

}  // namespace gbtrox::window
