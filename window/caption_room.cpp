#include "window/caption_room.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVariant>
#include <QWidget>
#include <algorithm>

#include "window/layout.h"
#include "window/widgets.h"

namespace gbtrox::window {

namespace {

constexpr char kLayoutFont[] = "gbtrox_layout_font";
constexpr double kSmallestPoints = 6.0;
constexpr double kPointStep = 0.25;

const ControlPlace* PlaceNamed(const QString& name) {
  for (const ControlPlace& place : kLayout) {
    if (name == QLatin1String(place.control.data(), static_cast<qsizetype>(place.control.size())))
      return &place;
  }
  return nullptr;
}

bool IsOutline(const ControlPlace& place) { return place.control.starts_with("Shape"); }

// The width the control's caption needs, or 0 for a control whose caption
// wraps or is drawn by the control itself.
int NeededWidth(const QWidget& control) {
  if (const auto* label = qobject_cast<const QLabel*>(&control)) {
    if (label->wordWrap() || dynamic_cast<const PathLabel*>(label) != nullptr) return 0;
    const int frame = label->width() - label->contentsRect().width();
    return std::max(label->sizeHint().width(),
                    label->fontMetrics().horizontalAdvance(label->text()) + frame);
  }
  if (qobject_cast<const QAbstractButton*>(&control) != nullptr) {
    return control.sizeHint().width();
  }
  return 0;
}

// How far right the control may reach: the next control beside it, the
// inside of an outline around it, the client area's edge.
int RightLimit(const QRect& at, const QWidget& client) {
  int limit = client.width();
  for (const ControlPlace& other : kLayout) {
    const QRect place = other.InPixels();
    if (place == at) continue;
    if (IsOutline(other) && place.contains(at)) {
      limit = std::min(limit, place.right());
    } else if (!IsOutline(other) && place.left() >= at.right() && place.top() <= at.bottom() &&
               place.bottom() >= at.top()) {
      limit = std::min(limit, place.left() - 1);
    }
  }
  return limit;
}

// Whether a caption that wraps has room for all its lines.
bool WrappedTextFits(const QLabel& label) {
  const QRect room = label.contentsRect();
  const QRect needed = label.fontMetrics().boundingRect(
      room, Qt::TextWordWrap | static_cast<int>(label.alignment()), label.text());
  return needed.height() <= room.height();
}

// A smaller face while the caption does not fit, down to the smallest.
template <class Fits>
void ShrinkUntil(QWidget& control, QFont font, const Fits& fits) {
  while (!fits() && font.pointSizeF() - kPointStep >= kSmallestPoints) {
    font.setPointSizeF(font.pointSizeF() - kPointStep);
    control.setFont(font);
  }
}

void FitCaption(QWidget& control, const ControlPlace& place, const QWidget& client) {
  if (!control.property(kLayoutFont).isValid()) control.setProperty(kLayoutFont, control.font());
  const QFont font = control.property(kLayoutFont).value<QFont>();
  const QRect at = place.InPixels();
  control.setFont(font);
  control.setGeometry(at);
  if (const auto* label = qobject_cast<const QLabel*>(&control); label != nullptr && label->wordWrap()) {
    ShrinkUntil(control, font, [label] { return WrappedTextFits(*label); });
    return;
  }
  const int needed = NeededWidth(control);
  if (needed <= at.width()) return;
  const int room = RightLimit(at, client) - at.left();
  control.resize(std::max(at.width(), std::min(needed, room)), at.height());
  ShrinkUntil(control, font, [&control] { return NeededWidth(control) <= control.width(); });
}

}  // namespace

void FitCaptions(QWidget* client) {
  for (QWidget* control : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (const ControlPlace* place = PlaceNamed(control->objectName());
        place != nullptr && !IsOutline(*place)) {
      FitCaption(*control, *place, *client);
    }
  }
}

}  // namespace gbtrox::window
