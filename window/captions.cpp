/*
 * Puts one language into the window by two separate routes. SetCaptions finds each table row's
 * control by its object name and writes through the setter that fits its Qt class. QtTexts swaps
 * the translator that Qt's own texts go through, with installed_ remembering whether one is in
 * place.
 */
#include "window/captions.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenu>

namespace gbtrox::window {

void SetCaptions(QObject* window, Language language) {
  for (const CaptionRow& row : kCaptionRows) {
    const QString text = InLanguage(row.text, language);
    QObject* control = window->findChild<QObject*>(QLatin1String(row.control));
    if (auto* menu = qobject_cast<QMenu*>(control)) {
      menu->setTitle(text);
    } else if (auto* item = qobject_cast<QAction*>(control)) {
      item->setText(text);
    } else if (auto* box = qobject_cast<QComboBox*>(control)) {
      // The list must already hold three items, since setItemText ignores an index beyond the end.
      box->setItemText(2, text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
      label->setText(text);
    }
  }
}

void QtTexts::Use(Language language) {
  if (installed_) QCoreApplication::removeTranslator(&translator_);
  installed_ = false;
  if (language == Language::English) return;
  if (translator_.load(QLocale(QLocale::Italian), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    installed_ = QCoreApplication::installTranslator(&translator_);
  }
}

}  // namespace gbtrox::window
