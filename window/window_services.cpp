#include "window/window_services.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

namespace gbtrox::window {

void WindowServices::ShowMessage(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

QString WindowServices::GetOpenFileName(QWidget* parent, const QString& title,
                                        const QString& folder, const QString& filter) {
  return QFileDialog::getOpenFileName(parent, title, folder, filter, nullptr,
                                      QFileDialog::HideNameFilterDetails);
}

void WindowServices::OpenAddress(const QUrl& address) { QDesktopServices::openUrl(address); }

}  // namespace gbtrox::window
