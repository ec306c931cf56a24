#include "window/widgets.h"

#include <QBitmap>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStorageInfo>
#include <QStyle>
#include <QTextLayout>
#include <QToolTip>
#include <algorithm>
#include <functional>

#include "window/ui_texts.h"

namespace gbtrox::window {

RoundedShape::RoundedShape(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RoundedShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    Q_EMIT clicked();
  }
  QLabel::mouseReleaseEvent(event);
}

namespace {

// The text broken into lines of at most width pixels: at word boundaries,
// or anywhere in a word (a path) longer than a line.
QStringList WrapLines(const QString& text, const QFont& font, int width) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    lines << text.mid(line.textStart(), line.textLength());
  }
  layout.endLayout();
  return lines;
}

// The longest form of the path that fits: first the whole path, then the
// folder part with its middle left out (its start and its end kept, the
// end being the folder the file is in), last the file name alone with its
// start left out.
QString ShortenedPath(const QString& path, const std::function<bool(const QString&)>& fits) {
  if (fits(path)) return path;
  const QString ellipsis(QChar(0x2026));
  const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
  const QString folder = slash < 0 ? QString() : path.left(slash);
  const QString name = slash < 0 ? path : path.mid(slash);
  const auto with_folder_chars = [&](qsizetype kept) {
    return folder.left(kept - kept / 2) + ellipsis + folder.right(kept / 2) + name;
  };
  if (!folder.isEmpty() && fits(with_folder_chars(0))) {
    qsizetype low = 0, high = folder.size() - 1;  // fits(low) holds
    while (low < high) {
      const qsizetype middle = (low + high + 1) / 2;
      if (fits(with_folder_chars(middle))) low = middle; else high = middle - 1;
    }
    return with_folder_chars(low);
  }
  for (qsizetype cut = 1; cut < name.size(); ++cut) {
    const QString shown = ellipsis + name.mid(cut);
    if (fits(shown)) return shown;
  }
  return ellipsis;
}

}  // namespace

QStringList PathLabel::ShownLines() const {
  const QRect room = contentsRect();
  const QFontMetrics metrics(font());
  const int line_count = std::max(1, room.height() / metrics.lineSpacing());
  const auto fits = [&](const QString& text) {
    return WrapLines(text, font(), room.width()).size() <= line_count;
  };
  return WrapLines(ShortenedPath(text(), fits), font(), room.width());
}

bool PathLabel::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip && ShownLines().join(QString()) != text()) {
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text(), this);
    return true;
  }
  return QLabel::event(event);
}

void PathLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(palette().color(foregroundRole()));
  const QRect room = contentsRect();
  const QFontMetrics metrics(font());
  int baseline = room.top() + metrics.ascent();
  for (const QString& line : ShownLines()) {
    painter.drawText(QPoint(room.left(), baseline), line);
    baseline += metrics.lineSpacing();
  }
}

QCursor PointingHandCursor() {
  // X black, . white, blank transparent.
  static const char* const kHand[32] = {
      "      XX                        ", "     X..X                       ",
      "     X..X                       ", "     X..X                       ",
      "     X..X                       ", "     X..XXX                     ",
      "     X..X..XXX                  ", "     X..X..X..XX                ",
      "     X..X..X..X.X               ", "  XX X..X..X..X..X              ",
      " X..XX........X..X              ", " X...X...........X              ",
      "  X..X...........X              ", "   X.............X              ",
      "   X.............X              ", "    X...........X               ",
      "    X...........X               ", "     X.........X                ",
      "     X.........X                ", "     XXXXXXXXXXX                ",
      "", "", "", "", "", "", "", "", "", "", "", ""};
  QImage shape(32, 32, QImage::Format_MonoLSB), mask(32, 32, QImage::Format_MonoLSB);
  shape.fill(0);
  mask.fill(0);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; kHand[y][x] != '\0' && x < 32; ++x) {
      const char cell = kHand[y][x];
      if (cell == ' ') continue;
      mask.setPixel(x, y, 1);
      shape.setPixel(x, y, cell == 'X' ? 1 : 0);
    }
  }
  return QCursor(QBitmap::fromImage(shape), QBitmap::fromImage(mask), 6, 0);
}

namespace {

QStringList MountedRoots() {
  QStringList roots;
  for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) roots << volume.rootPath();
  roots.removeDuplicates();
  roots.sort();
  return roots;
}

// Drops the paths a watcher holds and watches the folder alone.
void WatchOnly(QFileSystemWatcher& watcher, const QString& folder) {
  if (!watcher.directories().isEmpty()) watcher.removePaths(watcher.directories());
  if (!folder.isEmpty()) watcher.addPath(folder);
}

}  // namespace

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
  setEditable(false);
  addItems(MountedRoots());
}

void DriveList::Refresh() {
  const QStringList roots = MountedRoots();
  QStringList shown;
  for (int i = 0; i < count(); ++i) shown << itemText(i);
  if (roots == shown) return;
  const QString current = drive();
  const QSignalBlocker quiet(this);
  clear();
  addItems(roots);
  setCurrentIndex(std::max(0, static_cast<int>(roots.indexOf(current))));
}

void DriveList::showPopup() {
  Refresh();
  QComboBox::showPopup();
}

void DriveList::setDrive(const QString& drive) {
  const int index = findText(drive);
  if (index >= 0) setCurrentIndex(index);
}

QString DriveList::DriveOf(const QString& folder) const {
  // The longest listed root that contains the folder.
  QString best;
  const QString cleaned = QDir::cleanPath(folder);
  for (int i = 0; i < count(); ++i) {
    const QString root = itemText(i);
    const bool inside = cleaned == root || root == QLatin1String("/") ||
                        cleaned.startsWith(root + QLatin1Char('/'));
    if (inside && root.size() > best.size()) best = root;
  }
  return best;
}

void DriveList::focusInEvent(QFocusEvent* event) {
  QComboBox::focusInEvent(event);
  Q_EMIT gotFocus();
}

FolderList::FolderList(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { Open(item->data(Qt::UserRole).toString()); });
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { FollowDisk(); });
}

void FolderList::FollowDisk() {
  const QListWidgetItem* selected = currentItem();
  const QString selected_path = selected != nullptr ? selected->data(Qt::UserRole).toString() : QString();
  if (setPath(path_)) {
    for (int i = 0; i < count(); ++i) {
      if (item(i)->data(Qt::UserRole).toString() == selected_path) setCurrentRow(i);
    }
    return;
  }
  // The current folder went away: the nearest one above it that is there.
  for (QString above = QFileInfo(path_).path(); !above.isEmpty(); above = QFileInfo(above).path()) {
    if (setPath(above)) {
      Q_EMIT pathChanged();
      return;
    }
    if (above == QLatin1String("/")) return;
  }
}

void FolderList::Open(const QString& folder) {
  if (setPath(folder)) Q_EMIT pathChanged();
}

void FolderList::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Right:
      if (const QListWidgetItem* item = currentItem(); item != nullptr) {
        Open(item->data(Qt::UserRole).toString());
      }
      return;
    case Qt::Key_Left:
    case Qt::Key_Backspace:
      // The chain's item above the current folder's is its parent; the
      // volume's root has none.
      if (folder_row_ > 0) Open(item(folder_row_ - 1)->data(Qt::UserRole).toString());
      return;
    default:
      QListWidget::keyPressEvent(event);
      return;
  }
}

bool FolderList::setPath(const QString& folder) {
  const QString target = QDir::cleanPath(QDir(folder).absolutePath());
  QDir dir(target);
  if (!dir.exists() || !dir.isReadable()) return false;
  const QStringList subfolders =
      dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);

  // The chain of folders from the volume's root down to the target.
  const QString root = QStorageInfo(target).rootPath();
  QStringList chain;
  for (QString at = target;; at = QFileInfo(at).path()) {
    chain.prepend(at);
    if (at == root || at == QLatin1String("/") || at.isEmpty()) break;
  }

  clear();
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
  int depth = 0;
  for (const QString& at : chain) {
    const QString name = depth == 0 ? at : QFileInfo(at).fileName();
    auto* item = new QListWidgetItem(open, QString(depth * 2, QLatin1Char(' ')) + name, this);
    item->setData(Qt::UserRole, at);
    ++depth;
  }
  folder_row_ = count() - 1;
  setCurrentRow(folder_row_);
  for (const QString& name : subfolders) {
    auto* item = new QListWidgetItem(closed, QString(depth * 2, QLatin1Char(' ')) + name, this);
    item->setData(Qt::UserRole, dir.filePath(name));
  }
  path_ = target;
  WatchOnly(watcher_, path_);
  return true;
}

FileList::FileList(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  // A selection by mouse or keyboard, or a click on the file already
  // selected; the item Qt makes current when the list takes the focus is
  // not selected and is no choice of the user's.
  connect(this, &QListWidget::itemSelectionChanged, this, [this] {
    const QList<QListWidgetItem*> selected = selectedItems();
    if (!selected.isEmpty()) Q_EMIT fileClicked(selected.first()->text());
  });
  connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    if (item->isSelected()) Q_EMIT fileClicked(item->text());
  });
  connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { Refresh(true); });
}

void FileList::setFolder(const QString& folder) {
  folder_ = folder;
  WatchOnly(watcher_, folder_);
  Refresh();
}

void FileList::setPattern(const QString& pattern) {
  pattern_ = pattern;
  Refresh();
}

QStringList FileList::fileNames() const {
  QStringList names;
  for (int i = 0; i < count(); ++i) names << item(i)->text();
  return names;
}

void FileList::ShowSelected(const QString& name) {
  const QList<QListWidgetItem*> items = findItems(name, Qt::MatchExactly);
  if (items.isEmpty()) return;
  const QSignalBlocker quiet(this);
  setCurrentItem(items.first());
  scrollToItem(items.first());
}

void FileList::Refresh(bool keep_current) {
  QDir dir(folder_);
  dir.setNameFilters({ToQtWildcard(pattern_)});
  dir.setFilter(QDir::Files);
  dir.setSorting(QDir::Name | QDir::IgnoreCase);
  const QStringList names = dir.entryList();
  const QListWidgetItem* current = keep_current ? currentItem() : nullptr;
  const QString kept = current != nullptr ? current->text() : QString();
  const bool was_selected = current != nullptr && current->isSelected();
  const QSignalBlocker quiet(this);  // refilling is no selection by the user
  clear();
  addItems(names);
  setCurrentRow(-1);
  if (const QList<QListWidgetItem*> again = findItems(kept, Qt::MatchExactly);
      !kept.isEmpty() && !again.isEmpty()) {
    setCurrentItem(again.first(), was_selected ? QItemSelectionModel::ClearAndSelect
                                               : QItemSelectionModel::NoUpdate);
  }
}

}  // namespace gbtrox::window
