#include "window/window_services.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QSpacerItem>
#include <QTreeView>
#include <algorithm>

namespace gbtrox::window {

namespace {

// A window manager draws a box's title in a face of its own, often bold,
// beside its icon and its buttons; a box as narrow as a short text (Qt
// leaves the title 50 pixels of room) shows "GB Trox" as "G..." under
// openbox. So a box is at least as wide as the title with room for four
// buttons, and never narrower than a small dialog.
constexpr int kSmallDialogWidth = 240;
constexpr int kTitleBarButtonRoom = 4 * 32;

int BoxWidthForTitle(const QWidget& box, const QString& title) {
  QFont title_font = box.font();
  title_font.setBold(true);
  title_font.setPointSizeF(title_font.pointSizeF() * 1.25);
  return std::max(kSmallDialogWidth,
                  QFontMetrics(title_font).horizontalAdvance(title) + kTitleBarButtonRoom);
}

// Wide enough for a name column beside size, type and date in full.
constexpr int kOpenDialogWidth = 640;

}  // namespace

void WindowServices::ShowMessage(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
  box.setWindowModality(Qt::ApplicationModal);
  // QMessageBox fixes its own size from its text; a spacer across its grid
  // is what it takes into account.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    grid->addItem(new QSpacerItem(BoxWidthForTitle(box, title), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  box.exec();
}

QString WindowServices::GetOpenFileName(QWidget* parent, const QString& title,
                                        const QString& folder, const QString& filter) {
  // What QFileDialog::getOpenFileName sets up, and Qt's own dialog (where
  // the desktop offers none of its own) with every column of its list of
  // files as wide as what it shows.
  QFileDialog dialog(parent, title, folder, filter);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  if (auto* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* columns = files->header();
    columns->setStretchLastSection(false);
    columns->setSectionResizeMode(QHeaderView::ResizeToContents);
    columns->setSectionResizeMode(0, QHeaderView::Stretch);  // the name takes the rest
    columns->setMinimumSectionSize(columns->fontMetrics().averageCharWidth() * 6);
    dialog.resize(std::max(dialog.sizeHint().width(), kOpenDialogWidth), dialog.sizeHint().height());
  }
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

bool WindowServices::OpenAddress(const QUrl& address) { return QDesktopServices::openUrl(address); }

}  // namespace gbtrox::window
