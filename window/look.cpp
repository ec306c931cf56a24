#include "window/look.h"

#include <QPalette>
#include <QWidget>

namespace gbtrox::window {

QFont ComicSans(double points, bool bold) {
  QFont font(QStringLiteral("Comic Sans MS"));
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

QFont SansSerif(bool underline) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSizeF(8.25);
  font.setUnderline(underline);
  return font;
}

void SetTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::WindowText, colour);
    palette.setColor(group, QPalette::Text, colour);
  }
  widget->setPalette(palette);
}

void InstallFontSubstitutes() {
  QFont::insertSubstitution(QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue"));
  // A sans with the narrow metrics of the face the layout was drawn for,
  // then the system's own.
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                             {QStringLiteral("Liberation Sans"), QStringLiteral("Sans Serif")});
}

}  // namespace gbtrox::window
