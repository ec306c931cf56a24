// The small widgets the window is built from that Qt has no ready form of.
#pragma once

#include <QComboBox>
#include <QCursor>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QListWidget>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace gbtrox::window {

// A rounded-rectangle outline, not filled, that lets clicks through.
class RoundedShape : public QWidget {
 public:
  explicit RoundedShape(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// A label that reports a click.
class ClickableLabel : public QLabel {
  Q_OBJECT
 public:
  using QLabel::QLabel;

 Q_SIGNALS:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// A label for a file path with room for a few lines: the path wraps onto
// them, and a path too long for them loses the middle of its folder part on
// screen, never the file name; the mouse resting on it shows the whole path.
// text() stays the whole path.
class PathLabel : public QLabel {
 public:
  using QLabel::QLabel;

  // The lines as the label draws them.
  QStringList ShownLines() const;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
};

// The 32 x 32 two-colour pointing hand shown over the links, its hot spot at
// the fingertip.
QCursor PointingHandCursor();

// The machine's mounted volumes by their root folders. The list is read
// again when it opens and when the window is activated (Refresh), so that
// a volume mounted or taken away meanwhile shows as it is.
class DriveList : public QComboBox {
  Q_OBJECT
 public:
  explicit DriveList(QWidget* parent);

  QString drive() const { return currentText(); }
  // Shows the drive; when it is not in the list, nothing changes.
  void setDrive(const QString& drive);
  // The listed volume that holds the folder.
  QString DriveOf(const QString& folder) const;
  // Reads the mounted volumes again; the drive shown stays shown while it
  // is mounted, and no change of drive is reported.
  void Refresh();

  void showPopup() override;

 Q_SIGNALS:
  void gotFocus();

 protected:
  void focusInEvent(QFocusEvent* event) override;
};

// The folders of one volume as an indented tree: the chain from the volume's
// root down to the current folder, then the current folder's subfolders. A
// double-click opens a folder; so do Space and Right on the selected one,
// and Left and Backspace open the parent. Enter is left to the window. The
// list follows the current folder as it changes on the disk; a current
// folder that goes away gives way to the nearest folder above it that is
// still there (pathChanged).
class FolderList : public QListWidget {
  Q_OBJECT
 public:
  explicit FolderList(QWidget* parent);

  QString path() const { return path_; }
  // Moves to the folder; false, with nothing changed, when it cannot be listed.
  bool setPath(const QString& folder);

 Q_SIGNALS:
  void pathChanged();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Moves to the folder as the user asked; pathChanged when it could.
  void Open(const QString& folder);
  // The folder changed on the disk.
  void FollowDisk();

  QString path_;
  int folder_row_ = -1;  // the current folder's item, the last of the chain
  QFileSystemWatcher watcher_;
};

// The files of one folder that match a pattern, as they are on the disk: a
// file made or removed there shows at once; the selected file stays
// selected while it is there.
class FileList : public QListWidget {
  Q_OBJECT
 public:
  explicit FileList(QWidget* parent);

  QString folder() const { return folder_; }
  QString pattern() const { return pattern_; }
  void setFolder(const QString& folder);
  void setPattern(const QString& pattern);
  QStringList fileNames() const;
  // Selects the file when it is listed, as no choice of the user's.
  void ShowSelected(const QString& name);

 Q_SIGNALS:
  // The user selected a file.
  void fileClicked(const QString& name);

 private:
  // Lists the folder again; keep_current keeps the file the list stood on
  // (when the disk changed, not when the folder or pattern did).
  void Refresh(bool keep_current = false);

  QString folder_;
  QString pattern_ = QStringLiteral("*.gb");
  QFileSystemWatcher watcher_;
};

}  // namespace gbtrox::window
