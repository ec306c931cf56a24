#include "window/ui_texts.h"

#include <QStringList>

namespace gbtrox::window {

QString ToQtWildcard(const QString& pattern) {
  return pattern == QLatin1String("*.*") ? QStringLiteral("*") : pattern;
}

QString ToQtFileFilter(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    filters << parts[i] + QStringLiteral(" (") + ToQtWildcard(parts[i + 1]) + QLatin1Char(')');
  }
  return filters.join(QStringLiteral(";;"));
}

}  // namespace gbtrox::window
