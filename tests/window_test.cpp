// The window, driven as a user drives it, under Qt's offscreen platform.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QStorageInfo>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QToolTip>
#include <functional>
#include <memory>
#include <string_view>

#include "base/version.h"
#include "window/deassembler.h"

using gbtrox::window::Deassembler;
using gbtrox::window::WindowServices;

namespace {

// What the window asked of the desktop.
struct Desktop {
  // Message texts in the order they were shown. Tests compare the whole list, so one message too
  // many fails just as a wrong one does.
  QStringList messages;
  // Filled in step with messages, so entry i of both lists belongs to the same box.
  QStringList message_titles;
  // Left null or empty, it stands for a dialog the user cancelled, as QFileDialog returns a null
  // string then.
  QString dialog_answer;  // what the Open dialog returns
  QStringList dialog_calls;  // "title|folder|filter"
  QList<QUrl> opened;
  // Returned by OpenAddress. False lets a test see what the window tells the user when nothing can
  // open a link.
  bool opener_installed = true;  // whether the desktop has a program to open addresses
};

// Answers each request at once from the Desktop record and opens no real box, so a click or key in
// a test returns without a nested event loop. Tests then read from the same record what the window
// asked for.
class FakeServices final : public WindowServices {
 public:
  explicit FakeServices(Desktop* desktop) : desktop_(desktop) {}
  void ShowMessage(QWidget*, const QString& title, const QString& text) override {
    desktop_->message_titles << title;
    desktop_->messages << text;
  }
  QString GetOpenFileName(QWidget*, const QString& title, const QString& folder,
                          const QString& filter) override {
    desktop_->dialog_calls << title + QLatin1Char('|') + folder + QLatin1Char('|') + filter;
    return desktop_->dialog_answer;
  }
  bool OpenAddress(const QUrl& address) override {
    desktop_->opened << address;
    return desktop_->opener_installed;
  }

 private:
  // Not owned. The Desktop must outlive the window that holds these services.
  Desktop* desktop_;
};

// The window's caption: the program's name and its version.
QString WindowCaption() { return QStringLiteral("GB Trox ") + QLatin1String(gbtrox::kVersion); }

// The desktop's own message boxes and Open dialog, each answered by the
// next key of a list as soon as it is open; one opened with no key left is
// counted and closed.
struct RealBoxes {
  // Taken from the front, one for each box that opens.
  QList<Qt::Key> keys;
  QStringList opened;         // "box: text" or "dialog"
  // Empty after a good run. Besides titles of boxes that stayed open, it takes notes about a box
  // that did not become active or did not pass its focus on, so one comparison with an empty list
  // covers all of these.
  QStringList left_open;      // what a key did not close
  std::function<void(QWidget*)> look;  // at each box once it is open, before its key
};

// Records each request, then lets the base class open the real Qt box, whose modal loop blocks the
// caller. The answer therefore has to be queued before that call, and the timer fires inside the
// box's own loop.
class RealServices final : public WindowServices {
 public:
  explicit RealServices(RealBoxes* boxes) : boxes_(boxes) {}
  void ShowMessage(QWidget* parent, const QString& title, const QString& text) override {
    boxes_->opened << QStringLiteral("box: ") + text;
    // Must come before the base call below: that one returns after the box has closed, and a timer
    // started then would find nothing to answer.
    AnswerWhenOpen();
    WindowServices::ShowMessage(parent, title, text);
  }
  QString GetOpenFileName(QWidget* parent, const QString& title, const QString& folder,
                          const QString& filter) override {
    boxes_->opened << QStringLiteral("dialog");
    AnswerWhenOpen();
    return WindowServices::GetOpenFileName(parent, title, folder, filter);
  }
  bool OpenAddress(const QUrl&) override { return true; }

 private:
  void AnswerWhenOpen() {
    // A zero timer runs at the next turn of an event loop, here the loop the modal box starts. The
    // lambda copies the RealBoxes pointer and not this, so it does not depend on the services
    // object.
    QTimer::singleShot(0, [boxes = boxes_] {
      // The key sent below may close and delete the box. QPointer turns null in that case, which
      // is what the later checks against nullptr rely on.
      QPointer<QWidget> box = QApplication::activeModalWidget();
      if (box == nullptr) return;
      // No key was planned for this box, so it is one more than the test expects. Its title is
      // noted, and it is closed so that its modal loop ends and the test can go on to fail instead
      // of hanging.
      if (boxes->keys.isEmpty()) {
        boxes->left_open << box->windowTitle();
        box->close();
        return;
      }
      // Keys go where the focus is once the box is the active window.
      if (!QTest::qWaitForWindowActive(box)) boxes->left_open << QStringLiteral("never active");
      // The box hands its focus to its button a moment after it opens.
      if (!QTest::qWaitFor([&] { return box->windowHandle()->focusObject() != box.data(); })) {
        boxes->left_open << QStringLiteral("focus never in the box's controls");
      }
      // The box is active and its controls have the focus by now, so look sees it as a user would.
      // It has to run before the key, which may destroy the box.
      if (boxes->look) boxes->look(box);
      const Qt::Key key = boxes->keys.takeFirst();
      QTest::keyPress(box->windowHandle(), key);
      // Some keys act on the press (Esc closes a dialog), others on the release (Space clicks a
      // focused button). The release is sent just when the press left the box open, since
      // otherwise there may be no window left to receive it.
      if (box != nullptr && box->isVisible()) QTest::keyRelease(box->windowHandle(), key);
      // Still open after press and release: the key had no effect on the box. Closing it here ends
      // the modal loop the window's code is waiting in.
      if (box != nullptr && box->isVisible()) {
        boxes->left_open << box->windowTitle();
        box->close();
      }
    });
  }

  RealBoxes* boxes_;
};

// A file that is absent or cannot be opened reads as empty, the same as an empty file, so a test
// that cares about the difference has to ask QFile::exists as well.
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// QVERIFY leaves just this function when the file cannot be opened: the test is marked as failed,
// but its caller carries on. The bytes are flushed when file goes out of scope, so they are on
// disk on return.
void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

// A ROM-like mix of code bytes and padding.
QByteArray SampleRom(int size) {
  QByteArray rom(size, '\0');
  // Without the i >> 7 term the bytes would repeat every 256. Byte 1 is 37, byte 7 is 259 & 0xFF =
  // 3, and byte 256 is (9472 + 2) & 0xFF = 2 where byte 0 is 0. The value depends on i alone, so a
  // small sample is the beginning of a larger one.
  for (int i = 0; i < size; ++i) rom[i] = static_cast<char>((i * 37 + (i >> 7)) & 0xFF);
  return rom;
}

// What gbtrox-cli writes for the same ROM path and columns.
QByteArray CliListing(const QString& rom, const QStringList& flags = {}) {
  // The final "-" stands where the listing's name goes, and the listing is then read from standard
  // output. Flags come first, for example --no-hex to leave out a column. The wait ends after 30
  // seconds, and whatever was printed by then is returned, so a program that did not run gives an
  // empty listing.
  QProcess cli;
  cli.start(QStringLiteral(GBTROX_CLI_PATH), flags + QStringList{QStringLiteral("--quiet"), rom,
                                                                 QStringLiteral("-")});
  cli.waitForFinished(30000);
  return cli.readAllStandardOutput();
}

// One row of the caption table. control is a Qt object name that findChild looks up. Both texts
// are UTF-8, with accented letters in the Italian ones, so they are read with QString::fromUtf8.
// The & before an access key is part of the text compared.
struct Caption {
  const char* control;
  const char* english;
  const char* italian;
};

// Every caption a language switch sets, as the window's users read them.
constexpr Caption kCaptions[] = {
    {"MenuFileOpen", "&Open ROM", "&Apri ROM"},
    {"MenuFileExit", "&Exit", "&Esci"},
    {"MenuOptions", "&Options", "&Opzioni"},
    {"MenuOptionsOutput", "&Output File", "&File di Destinazione"},
    {"MenuOptionsHex", "&Hex Offset", "Indirizzo &Esadecimale"},
    {"MenuOptionsDec", "&Dec Offset", "Indirizzo &Decimale"},
    {"MenuOptionsOpc", "&Opcodes", "&Codici Operativi"},
    {"MenuOptionsIns", "&Instructions", "&Istruzioni"},
    {"MenuLanguage", "&Language", "&Lingua"},
    {"MenuLanguageEnglish", "&English", "I&nglese"},
    {"MenuLanguageItalian", "&Italian", "&Italiano"},
    {"MenuInfoAbout", "&About ...", "&Informazioni su GB Trox ..."},
    {"START", "&START", "&AVVIA"},
    {"EXITTrox", "&EXIT", "&ESCI"},
    {"About", "&ABOUT", "&INFO"},
    {"Label_Destination", "Insert destination File Name and Path (ex. Tetris.txt)",
     "Inserisci il nome del File di destionazione ed il percorso"},
    {"Label_Progress", "DEASSEMBLING PROGRESS", "PROGRESSO DISASSEMBLAMENTO"},
    {"Label1", "Come to visit our web site:", "Visita il nostro sito web:"},
    {"Label3", "If you want to contact me:", "Se vuoi contattarci scrivi a:"},
    {"Label5", "OPTIONS", "OPZIONI"},
    {"Label_Status", "STATUS", "STATO"},
    {"Estensione", "All Files (*.*)", "Tutti i File (*.*)"},
    {"CheckHex", "Hex Offset", "Indirizzo Esadecimale"},
    {"CheckDec", "Dec Offset", "Indirizzo Decimale"},
    {"CheckOpc", "Opcodes", "Codici Operativi"},
    {"CheckIns", "Instructions", "Istruzioni"},
    {"Description",
     "Select the ROM you want to deassemble from the browsing list on the upper left, insert the "
     "Output deassembled filename in the under field, push START... look at the progress bar, "
     "when in the STATUS window will appear \"DONE\" the work is complete. THANX by VOLTESSA",
     "Scegli la ROM che vuoi disassemblare dalla lista in alto a sinistra, inserisci il nome del "
     "File di Destinazione nel campo sottostante, clicca su START... guarda la barra di "
     "progresso, quando nella finestra di STATO apparirà \"FATTO\" il lavoro è compiuto. "
     "GRAZIE da VOLTESSA"},
};

// Every control's place and size in twips, as the window's description
// gives them; 15 twips make a pixel.
struct Place {
  // The Qt object name, searched for below the window's central widget.
  const char* control;
  // Measured from the top-left of the area under the menu bar. START, for instance, is 4560, 120,
  // 1215, 1455 and so lands at pixel 304, 8 with a size of 81 x 97.
  int left, top, width, height;
};

// Each number here is a multiple of 15, so the integer divisions in the tests lose nothing. Keep
// that when a place changes, or the expected rectangle is silently rounded down.
constexpr Place kPlaces[] = {
    {"Dir1", 120, 120, 1935, 2130},          {"Drive1", 120, 2280, 1935, 345},
    {"File1", 2160, 120, 2295, 2115},        {"Estensione", 2160, 2280, 2295, 345},
    {"Shape1", 120, 2760, 4335, 615},        {"Label2", 240, 2880, 4095, 495},
    {"Label_Destination", 120, 3480, 4335, 255}, {"OutFile", 120, 3720, 4335, 285},
    {"Label_Progress", 120, 4080, 5655, 255}, {"TroxProgress", 120, 4320, 5655, 255},
    {"Label1", 120, 4680, 1935, 255},        {"Link", 2160, 4680, 3165, 255},
    {"Label3", 120, 4920, 1935, 255},        {"Label4", 2160, 4920, 975, 255},
    {"START", 4560, 120, 1215, 1455},        {"EXITTrox", 4560, 1680, 1215, 1215},
    {"About", 4560, 3000, 1215, 975},        {"Label5", 6240, 0, 2055, 255},
    {"CheckHex", 6000, 360, 2655, 255},      {"CheckDec", 6000, 600, 2655, 255},
    {"CheckOpc", 6000, 840, 2655, 255},      {"CheckIns", 6000, 1080, 2655, 255},
    {"Shape3", 5880, 1440, 2775, 2535},      {"Description", 6000, 1560, 2535, 1935},
    {"LabelDate", 6000, 3600, 2535, 255},    {"Shape2", 5880, 4080, 2775, 615},
    {"Label_Status", 5760, 4320, 1215, 255}, {"TroxDONE", 7320, 4200, 1215, 405},
};

}  // namespace

// Qt Test runs the private slots without parameters as tests and takes the rows for a test from
// the slot of the same name ending in _data. Around each test or row, init opens a new window on
// the files of initTestCase, and cleanup destroys it and deletes what the test wrote. Tests act
// through real clicks and keys where they can, then compare the window's controls, the Desktop
// record and the files on disk.
class WindowTest : public QObject {
  Q_OBJECT

 private:
  // Holds the sample ROMs and is the working folder during the tests, so relative names typed into
  // OutFile end up in it. Its destructor deletes it with its contents.
  QTemporaryDir folder_;
  QString original_folder_;
  // Declared before window_ so that it is destroyed after it: the window's services keep a pointer
  // to this record.
  Desktop desktop_;
  std::unique_ptr<Deassembler> window_;

  // Starts a test from an empty record and a new window. A test may call it again after the
  // program has ended or after a volume was mounted. The new window is built before the assignment
  // destroys the previous one. Waiting until it is active matters because focus and typed keys go
  // to the active window.
  void Open() {
    desktop_ = {};
    window_ = std::make_unique<Deassembler>(std::make_unique<FakeServices>(&desktop_));
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }

  QString Path(const QString& name) const { return folder_.filePath(name); }

  // A user's click on a file of the file list.
  void ClickFile(const QString& name) {
    // An exact match, and just one: a name that is not listed fails here and not as a click on
    // some other row.
    const auto items = window_->File1->findItems(name, Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    // A row scrolled out of view has a rectangle outside the viewport, and a click there would hit
    // nothing.
    window_->File1->scrollToItem(items[0]);
    const QRect rect = window_->File1->visualItemRect(items[0]);
    // Item views receive the mouse in their viewport, and visualItemRect uses the viewport's
    // coordinates, so the click goes there and not to File1 itself.
    QTest::mouseClick(window_->File1->viewport(), Qt::LeftButton, {}, rect.center());
  }

  // A user's click on the box of a check box.
  static void ClickBox(QCheckBox* box) {
    // The style decides where the little square is drawn, so its rectangle is asked for. The
    // middle of the control could lie past the end of a short caption, where a click does not
    // toggle the box.
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, indicator.center());
  }

  // Clears the field first, so calling it twice does not join the names. An empty name types
  // nothing and leaves the field empty, which is how the rows without a listing name are made.
  void TypeListingName(const QString& name) {
    window_->OutFile->clear();
    QTest::keyClicks(window_->OutFile, name);
  }

  // A key typed into the window as the desktop delivers it: to the window,
  // which hands it to the control with the focus.
  void TypeKey(Qt::Key key) { QTest::keyClick(window_->windowHandle(), key); }

  // Sets the focus and then sends Enter to the window, not to the widget, so the key takes the
  // same route as a user's and passes the window's own key handling.
  void PressEnterIn(QWidget* widget) {
    widget->setFocus();
    TypeKey(Qt::Key_Return);
  }

  bool FocusInOutFile() const { return QApplication::focusWidget() == window_->OutFile; }

  // Runs the action in the event loop; true when it ended the program, that
  // is when the loop was told to stop before it could take another turn.
  bool EndsTheProgram(const std::function<void()>& action) {
    // Any value but 0 would do; it has to differ from the 0 that exec returns after an ordinary
    // quit.
    constexpr int kStillRunning = 7;
    // The action runs inside exec and queues a second timer when it is finished. If the action
    // stopped the loop, exec returns 0 before that timer fires. If not, the next turn fires it and
    // exec returns 7. An action that opens a modal box comes back after the box is closed, so the
    // verdict waits for that. Captures by reference are valid because exec blocks in this
    // function.
    QTimer::singleShot(0, window_.get(), [&] {
      action();
      QTimer::singleShot(0, [] { QCoreApplication::exit(kStillRunning); });
    });
    return QCoreApplication::exec() == 0;
  }

 private Q_SLOTS:
  // Runs once before the first test. The files cover the three file types the window offers: two
  // .gb, one .gbc, and two that just the pattern for all files shows, one of them without an
  // extension.
  void initTestCase() {
    QVERIFY(folder_.isValid());
    original_folder_ = QDir::currentPath();
    // The window starts in the current folder, and relative listing names are resolved against it,
    // so it has to be set before the first window is opened.
    QVERIFY(QDir::setCurrent(folder_.path()));
    WriteBytes(Path("alpha.gb"), SampleRom(32768));
    WriteBytes(Path("big.gb"), SampleRom(65536));
    WriteBytes(Path("beta.gbc"), SampleRom(300));
    WriteBytes(Path("gamma.txt"), "text");
    WriteBytes(Path("noext"), SampleRom(10));
    QVERIFY(QDir(folder_.path()).mkdir(QStringLiteral("sub")));
    // A named pipe, for the row that asks for a listing in something that is not a regular file.
    QCOMPARE(::mkfifo(QFile::encodeName(Path("lst.fifo")).constData(), 0600), 0);
  }

  // The window goes first, while the folder it shows still exists. Leaving the folder afterwards
  // means it is no longer the working folder when folder_ deletes it.
  void cleanupTestCase() {
    window_.reset();
    QDir::setCurrent(original_folder_);
  }

  // Qt Test calls this before each test and, for a test with data, before each row, so no row sees
  // the state another one left in the window.
  void init() { Open(); }

  // Each test starts from the ROMs of initTestCase alone.
  void cleanup() {
    // Destroyed before the files are removed, so no living window reacts to the deletions below.
    window_.reset();
    const QStringList fixture = {"alpha.gb", "big.gb", "beta.gbc", "gamma.txt", "noext"};
    // QDir::Files leaves out folders and, without QDir::System, named pipes as well. The folder
    // sub and lst.fifo therefore stay for the next test without being on the fixture list.
    for (const QString& name : QDir(folder_.path()).entryList(QDir::Files)) {
      if (!fixture.contains(name)) QFile::remove(Path(name));
    }
  }

  void startsAsDescribed() {
    QCOMPARE(window_->windowTitle(), WindowCaption());
    // Equal limits mean the user cannot resize the window, which the fixed pixel places checked
    // further down depend on.
    QCOMPARE(window_->minimumSize(), window_->maximumSize());
    QCOMPARE(window_->centralWidget()->size(), QSize(584, 345));
    QVERIFY(!(window_->windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(window_->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window_->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!window_->windowIcon().isNull());
    QCOMPARE(window_->Label2->text(), QStringLiteral("Select ROM to deassemble"));
    for (QCheckBox* box : {window_->CheckHex, window_->CheckDec, window_->CheckOpc, window_->CheckIns}) {
      QCOMPARE(box->checkState(), Qt::Checked);
    }
    for (QAction* item : {window_->MenuOptionsHex, window_->MenuOptionsDec,
                          window_->MenuOptionsOpc, window_->MenuOptionsIns,
                          window_->MenuLanguageEnglish}) {
      QVERIFY(item->isChecked());
    }
    QVERIFY(!window_->MenuLanguageItalian->isChecked());
    QVERIFY(FocusInOutFile());
    QCOMPARE(window_->Dir1->path(), QDir::currentPath());
    // beta.gbc is absent although it begins like the pattern: *.gb has to match the whole name.
    QCOMPARE(window_->File1->fileNames(), (QStringList{"alpha.gb", "big.gb"}));
    QCOMPARE(window_->Estensione->currentText(), QStringLiteral("Game Boy (*.gb)"));
    QVERIFY(window_->TroxDONE->text().isEmpty());
    QVERIFY(!window_->TroxDONE->isEnabled());
    QCOMPARE(window_->LabelDate->text(), QStringLiteral("Made in April 28, 2000"));

    // Places in twips / 15, from the top-left of the area under the menu bar.
    QCOMPARE(window_->START->geometry(), QRect(304, 8, 81, 97));
    QCOMPARE(window_->TroxProgress->geometry(), QRect(8, 288, 377, 17));
    QCOMPARE(window_->TroxDONE->geometry(), QRect(488, 280, 81, 27));
    // Label4 is checked by its position and a minimum width, not by a full rectangle, because its
    // width follows the address it shows.
    QCOMPARE(window_->Label4->pos(), QPoint(144, 328));
    QVERIFY(window_->Label4->width() >= window_->Label4->sizeHint().width());
    QCOMPARE(window_->Label2->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(window_->Label2->font().family(), QStringLiteral("Comic Sans MS"));
    QVERIFY(window_->Link->font().underline());

    // Keyboard order.
    const QList<QWidget*> order = {window_->OutFile,  window_->START,    window_->EXITTrox,
                                   window_->About,    window_->CheckHex, window_->CheckDec,
                                   window_->CheckOpc, window_->CheckIns, window_->Dir1,
                                   window_->Drive1,   window_->File1,    window_->Estensione};
    // Follows the chain from each control to the next. The chain also holds widgets Tab passes
    // over, such as labels with no focus policy and disabled controls, so those are skipped before
    // comparing. The step from the last control back to the first is not compared.
    for (int i = 0; i + 1 < order.size(); ++i) {
      QWidget* next = order[i]->nextInFocusChain();
      while (next->focusPolicy() == Qt::NoFocus || !next->isEnabled()) next = next->nextInFocusChain();
      QCOMPARE(next, order[i + 1]);
    }
  }

  void everyControlStandsWhereTheLayoutSays() {
    for (const Place& place : kPlaces) {
      const auto* control = window_->centralWidget()->findChild<QWidget*>(QLatin1String(place.control));
      QVERIFY2(control != nullptr, place.control);
      const QRect expected(place.left / 15, place.top / 15, place.width / 15, place.height / 15);
      const bool link = QLatin1String(place.control) == QLatin1String("Link") ||
                        QLatin1String(place.control) == QLatin1String("Label4");
      // A link with a longer address than its room widens to the right.
      const QRect actual = link ? QRect(control->pos(), QSize(expected.width(), control->height()))
                                : control->geometry();
      QVERIFY2(actual == expected,
               qPrintable(QStringLiteral("%1 at %2,%3 %4x%5").arg(QLatin1String(place.control))
                              .arg(actual.x()).arg(actual.y()).arg(actual.width()).arg(actual.height())));
      // Complements the rectangle above, which used the expected width for links: a link may be
      // wider than its place but not narrower.
      if (link) QVERIFY(control->width() >= expected.width());
    }
  }

  // Every caption is shown whole, in both languages, at whatever scale the
  // desktop draws the window (QT_SCALE_FACTOR, a screen's own scale): no
  // text is cut at its control's edge.
  void everyCaptionFitsItsControl() {
    // English is checked first because a new window starts with it; the Italian pass then works on
    // the same window after a switch.
    for (const bool italian : {false, true}) {
      if (italian) window_->MenuLanguageItalian->trigger();
      for (QWidget* control : window_->centralWidget()->findChildren<QWidget*>()) {
        const QString name = control->objectName() + (italian ? " (Italian)" : "");
        if (auto* label = qobject_cast<QLabel*>(control)) {
          // Three kinds of label are left out: those that wrap, since one line's width says
          // nothing about them, Label2, which shortens long paths by itself, and empty ones.
          if (label->wordWrap() || label == window_->Label2 || label->text().isEmpty()) continue;
          const int needed = label->fontMetrics().horizontalAdvance(label->text());
          QVERIFY2(needed <= label->contentsRect().width(),
                   qPrintable(QStringLiteral("%1: \"%2\" needs %3 pixels, has %4")
                                  .arg(name, label->text()).arg(needed)
                                  .arg(label->contentsRect().width())));
        } else if (qobject_cast<QAbstractButton*>(control) != nullptr) {
          // A button needs room for its frame, check mark and margins besides the text, so the
          // size hint is compared and not the width of the text.
          QVERIFY2(control->sizeHint().width() <= control->width(),
                   qPrintable(QStringLiteral("%1 needs %2 pixels, has %3")
                                  .arg(name).arg(control->sizeHint().width()).arg(control->width())));
        }
      }
      // Room a caption takes beyond its place was free: it runs into no
      // other control.
      for (const Place& one : kPlaces) {
        const QWidget* widened = window_->centralWidget()->findChild<QWidget*>(one.control);
        const QRect place(one.left / 15, one.top / 15, one.width / 15, one.height / 15);
        if (widened->width() <= place.width()) continue;
        // The strip a widened control takes beyond its place. QRect::right() is the last column
        // inside, hence the + 1. A control at 144 with a place 65 wide ends at column 208, so if
        // it grew to 200 the strip would be 135 wide and begin at 209.
        const QRect taken(place.right() + 1, place.top(), widened->width() - place.width(),
                          place.height());
        for (const Place& other : kPlaces) {
          // Frames named Shape are drawn around other controls and are meant to overlap them. The
          // control itself is skipped because its own place is not an obstacle.
          if (std::string_view(other.control).starts_with("Shape") || &other == &one) continue;
          const QRect there(other.left / 15, other.top / 15, other.width / 15, other.height / 15);
          if (there.intersects(place)) continue;  // the layout itself lets them touch
          QVERIFY2(!taken.intersects(there),
                   qPrintable(QStringLiteral("%1 runs into %2").arg(one.control, other.control)));
        }
      }
      if (auto* description = window_->Description; description->wordWrap()) {
        // Wraps the text at the label's width, as the label does, and measures the resulting
        // height. Too many lines would be cut off at the bottom, which the width checks above
        // cannot see.
        const QRect needed = description->fontMetrics().boundingRect(
            description->contentsRect(), Qt::TextWordWrap | int(description->alignment()),
            description->text());
        QVERIFY2(needed.height() <= description->contentsRect().height(),
                 qPrintable(QStringLiteral("Description needs %1 pixels of height, has %2")
                                .arg(needed.height()).arg(description->contentsRect().height())));
      }
    }
  }

  void menusCarryAccessKeysAndMarks() {
    QStringList titles;
    for (QAction* menu : window_->menuBar()->actions()) titles << menu->text();
    QCOMPARE(titles, (QStringList{"&File", "&Options", "?"}));
    QStringList file_items;
    for (QAction* item : window_->MenuFile->actions()) file_items << item->text();
    // The empty entry is the separator MenuFileBar1, whose action has no text.
    QCOMPARE(file_items, (QStringList{"&Open ROM", "", "&Exit"}));
    QVERIFY(window_->MenuFileBar1->isSeparator());
    QCOMPARE(window_->MenuOptionsOutput->title(), QStringLiteral("&Output File"));
    QCOMPARE(window_->MenuInfoAbout->text(), QStringLiteral("&About ..."));
    QVERIFY(window_->MenuFileOpen->shortcut().isEmpty());
  }

  void enterRunsTheRomPickedInTheFileList_data() {
    QTest::addColumn<QString>("rom");
    QTest::addColumn<int>("last_value");
    // The bar need not end at 100: after this ROM it is expected to rest at 99 even though the run
    // is complete and TroxDONE says DONE.
    QTest::newRow("32,768 bytes") << "alpha.gb" << 99;
    QTest::newRow("65,536 bytes") << "big.gb" << 100;
  }

  // A whole run by the user's route: click a ROM, type a relative name, press Enter. The listing
  // has to equal gbtrox-cli's output for the same path byte for byte, which keeps the window and
  // the command-line program in step.
  void enterRunsTheRomPickedInTheFileList() {
    QFETCH(QString, rom);
    QFETCH(int, last_value);
    ClickFile(rom);
    const QString rom_path = QDir::currentPath() + QLatin1Char('/') + rom;
    QCOMPARE(window_->Label2->text(), rom_path);
    TypeListingName(QStringLiteral("out.txt"));
    PressEnterIn(window_->OutFile);
    // Checked before the results, so a run that was refused fails with the message the window
    // showed and not with a bare text difference.
    QVERIFY2(desktop_.messages.isEmpty(), qPrintable(desktop_.messages.join('\n')));
    QCOMPARE(window_->TroxDONE->text(), QStringLiteral("DONE"));
    QCOMPARE(ReadAll(Path("out.txt")), CliListing(rom_path));
    QCOMPARE(window_->TroxProgress->value(), last_value);
    QVERIFY(FocusInOutFile());
  }

  // No ROM is selected, so each run started stops at its first check with one message. Exactly one
  // message per Enter shows that the control and the window do not both start a run. Enter on the
  // focused EXITTrox button has to start a run too, not leave the program.
  void enterStartsOneRunFromAnyControl() {
    for (QWidget* control : QList<QWidget*>{window_->CheckHex, window_->File1, window_->Dir1,
                                            window_->Estensione, window_->EXITTrox}) {
      desktop_.messages.clear();
      PressEnterIn(control);
      QCOMPARE(desktop_.messages, QStringList{"Select a ROM"});
      QVERIFY(FocusInOutFile());
    }
  }

  void checksAndFailuresShowTheirMessage_data() {
    QTest::addColumn<QString>("rom");      // what Label2 shows
    QTest::addColumn<QString>("listing");  // what OutFile holds
    QTest::addColumn<QString>("message");
    const QString alpha = QDir::currentPath() + QStringLiteral("/alpha.gb");
    QTest::newRow("no ROM, English prompt") << "Select ROM to deassemble" << "" << "Select a ROM";
    // The prompt counts as no ROM in either language, whatever language the window is in. The
    // message itself follows the window's language, English here.
    QTest::newRow("no ROM, Italian prompt") << "Scegli la ROM da disassemblare" << "x.txt"
                                            << "Select a ROM";
    QTest::newRow("no listing name") << alpha << "" << "Insert the output file name";
    // The two names differ as text, one absolute and one beginning with "./", yet lead to the same
    // file. Comparing the strings would not be enough to catch this.
    QTest::newRow("same file") << alpha << "./alpha.gb"
                               << "The ROM filename and the output filename cannot be the same";
    // On Linux, writes to /dev/full fail with "no space left", which gives a full disk without
    // mounting anything.
    QTest::newRow("disk full") << alpha << "/dev/full" << "Disk Full";
    QTest::newRow("missing folder")
        << alpha << "missing/out.txt"
        << "Cannot create the listing \"missing/out.txt\": No such file or directory";
    // Opening a pipe for writing waits until someone reads it, so the window must refuse it with
    // this message and not hang.
    QTest::newRow("a named pipe as listing")
        << alpha << "lst.fifo" << "Cannot create the listing \"lst.fifo\": not a regular file";
    QTest::newRow("missing ROM")
        << QDir::currentPath() + "/absent.gb" << "new.txt"
        << "Cannot open the ROM \"" + QDir::currentPath() + "/absent.gb\": No such file or directory";
  }

  void checksAndFailuresShowTheirMessage() {
    QFETCH(QString, rom);
    QFETCH(QString, listing);
    QFETCH(QString, message);
    const QByteArray rom_bytes = ReadAll(Path("alpha.gb"));
    // Written straight into Label2, which shows that a run takes its ROM from the text there and
    // not from the file list's selection.
    window_->Label2->setText(rom);
    TypeListingName(listing);
    window_->START->setFocus();
    QTest::mouseClick(window_->START, Qt::LeftButton);
    QCOMPARE(desktop_.messages, QStringList{message});
    QCOMPARE(desktop_.message_titles, QStringList{"GB Trox"});
    QVERIFY(window_->TroxDONE->text().isEmpty());
    QVERIFY(FocusInOutFile());
    // Matters most for the row where ROM and listing are the same file: the ROM must come through
    // with its bytes unchanged.
    QCOMPARE(ReadAll(Path("alpha.gb")), rom_bytes);
    // With a ROM that cannot be opened, no empty listing may be left behind.
    QVERIFY(!QFile::exists(Path("new.txt")));
  }

  void fileTypeBoxSwitchesThePattern() {
    window_->Estensione->setFocus();
    // Each Down moves the box one entry on: first to the Game Boy Color pattern, then to all
    // files, which also takes in names with no dot, such as noext.
    QTest::keyClick(window_->Estensione, Qt::Key_Down);
    QCOMPARE(window_->File1->fileNames(), QStringList{"beta.gbc"});
    QTest::keyClick(window_->Estensione, Qt::Key_Down);
    QCOMPARE(window_->File1->fileNames(),
             (QStringList{"alpha.gb", "beta.gbc", "big.gb", "gamma.txt", "noext"}));
    ClickFile(QStringLiteral("gamma.txt"));
    QCOMPARE(window_->Label2->text(), QDir::currentPath() + QStringLiteral("/gamma.txt"));
    // Opening a folder keeps the pattern and the file type.
    const auto items = window_->Dir1->findItems(QStringLiteral("sub"), Qt::MatchEndsWith);
    QCOMPARE(items.size(), 1);
    window_->Dir1->scrollToItem(items[0]);
    const QPoint at = window_->Dir1->visualItemRect(items[0]).center();
    QTest::mouseClick(window_->Dir1->viewport(), Qt::LeftButton, {}, at);
    // The click before it selects the folder and the double click opens it. The position is taken
    // once, while the row is still where it was clicked.
    QTest::mouseDClick(window_->Dir1->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(window_->Dir1->path(), QDir::currentPath() + QStringLiteral("/sub"));
    QCOMPARE(window_->File1->folder(), window_->Dir1->path());
    QCOMPARE(window_->Estensione->currentIndex(), 2);
    // The ROM picked earlier stays selected although the file list has moved on to another folder.
    QCOMPARE(window_->Label2->text(), QDir::currentPath() + QStringLiteral("/gamma.txt"));
  }

  // Space and Right open the selected folder, Left and Backspace the
  // parent; Enter starts a run and opens nothing.
  void folderListFromTheKeyboard_data() {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("folder");  // relative to the working folder
    QTest::addColumn<QStringList>("messages");
    using Keys = QList<int>;
    // In a new window one Down goes from the current folder's row to sub, the one folder inside
    // it. The rows depend on that: a second folder made in initTestCase could change which one
    // Down reaches.
    QTest::newRow("Down Space") << Keys{Qt::Key_Down, Qt::Key_Space} << "sub" << QStringList{};
    QTest::newRow("Down Right") << Keys{Qt::Key_Down, Qt::Key_Right} << "sub" << QStringList{};
    QTest::newRow("Down Space Left")
        << Keys{Qt::Key_Down, Qt::Key_Space, Qt::Key_Left} << "." << QStringList{};
    QTest::newRow("Down Right Backspace")
        << Keys{Qt::Key_Down, Qt::Key_Right, Qt::Key_Backspace} << "." << QStringList{};
    // Left leaves the working folder itself, so the list goes to the parent of the temporary
    // folder.
    QTest::newRow("Left") << Keys{Qt::Key_Left} << ".." << QStringList{};
    QTest::newRow("Down Enter") << Keys{Qt::Key_Down, Qt::Key_Return} << "."
                                << QStringList{"Select a ROM"};
  }

  void folderListFromTheKeyboard() {
    QFETCH(QList<int>, keys);
    QFETCH(QString, folder);
    QFETCH(QStringList, messages);
    window_->Dir1->setFocus();
    for (const int key : keys) TypeKey(Qt::Key(key));
    // absoluteFilePath just joins the parts; cleanPath resolves the dots, so "/a/b/.." becomes
    // "/a" and compares equal to the path the list reports.
    const QString expected = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
    QCOMPARE(window_->Dir1->path(), expected);
    QCOMPARE(window_->File1->folder(), expected);
    QCOMPARE(desktop_.messages, messages);
  }

  void openRomDialog() {
    // Three dialogs in a row: cancelled with no ROM chosen, which keeps the prompt; answered,
    // which sets Label2; and cancelled again, which must keep the ROM chosen before.
    desktop_.dialog_answer = QString();
    window_->MenuFileOpen->trigger();
    QCOMPARE(window_->Label2->text(), QStringLiteral("Select ROM to deassemble"));
    // Title, starting folder and filter joined by "|", as FakeServices records them. The filter
    // entries are separated by ";;", Qt's form for several file types.
    QCOMPARE(desktop_.dialog_calls,
             QStringList{"Open ROM|.|Game Boy ROM (*.gb) (*.gb);;Game Boy Color ROM (*.gbc) "
                         "(*.gbc);;All Files (*.*) (*)"});
    desktop_.dialog_answer = Path("big.gb");
    window_->MenuFileOpen->trigger();
    QCOMPARE(window_->Label2->text(), Path("big.gb"));
    QCOMPARE(window_->SelectedFileName, Path("big.gb"));
    desktop_.dialog_answer = QString();
    window_->MenuFileOpen->trigger();
    QCOMPARE(window_->Label2->text(), Path("big.gb"));
  }

  // Label2 gets folder, separator and file name joined. The root folder is already "/", so the
  // result begins with two separators, which the system reads as one.
  void rootFolderGivesTwoSeparators() {
    QTemporaryFile file(QStringLiteral("/gbtrox-root-XXXXXX.gb"));
    // Creating a file in the root folder usually takes root's rights, so an ordinary user skips
    // this test. The file is deleted when the QTemporaryFile goes out of scope.
    if (!file.open()) QSKIP("the root folder cannot be written here");
    const QString name = QFileInfo(file.fileName()).fileName();
    QVERIFY(window_->Dir1->setPath(QStringLiteral("/")));
    // The rest of the window has to follow the folder change, as the click below needs File1 to
    // list the root folder.
    window_->Dir1_Change();
    ClickFile(name);
    QCOMPARE(window_->Label2->text(), QStringLiteral("//") + name);
  }

  // A disk that fills during the run: the bar stops where the listing on
  // the disk ends, not where the decoding had gone. Where the listing ends
  // is read off gbtrox-cli's listing: the offset of its first line that the
  // one on the disk lacks.
  void fullDiskLeavesTheBarAtWhatWasWritten() {
    QTemporaryDir mount_point;
    const QByteArray where = QFile::encodeName(mount_point.path());
    // A memory file system of 64 KB, smaller than the listing of a 65,536-byte ROM, so the disk
    // fills in the middle of the run. Mounting needs special rights, so the test is skipped
    // without them.
    if (::mount("gbtrox-test", where.constData(), "tmpfs", 0, "size=64k") != 0) {
      QSKIP("mounting a tmpfs is not allowed here");
    }
    const QString listing = mount_point.filePath(QStringLiteral("out.txt"));
    ClickFile(QStringLiteral("big.gb"));
    TypeListingName(listing);
    PressEnterIn(window_->OutFile);
    // Read before the unmount, since the contents of a tmpfs are gone once it is unmounted.
    const QByteArray written = ReadAll(listing);
    ::umount(where.constData());
    QCOMPARE(desktop_.messages, QStringList{"Disk Full"});

    const QList<QByteArray> whole = CliListing(Path("big.gb")).split('\n');
    // Counts complete lines. With 10 line ends on the disk, whole[10] is the eleventh line, the
    // first one that is cut short or absent.
    const qsizetype lines_written = written.count('\n');
    // After split, a listing that ends in a line end has one empty entry at the back, hence the -
    // 1. Without this check the index below could hit that entry or the lines at the top.
    QVERIFY2(lines_written > 4 && lines_written < whole.size() - 1, "the disk cut the listing short");
    bool read = false;
    // The first five characters of a listing line are read as its offset in base 16. read turns
    // false if the line does not begin with a number, so a line without an offset cannot pass as
    // 0.
    const qint64 first_missing = whole[lines_written].left(5).toLongLong(&read, 16);
    QVERIFY(read);
    // The offset as a share of the ROM's 65,536 bytes, rounded down: offset 0x8000 is 32768, and
    // 32768 * 100 / 65536 gives 50.
    QCOMPARE(window_->TroxProgress->value(), int(first_missing * 100 / 65536));
  }

  // The lists show the disk as it is now: a file or folder made or removed
  // shows at once, a current folder that goes away gives way to the one
  // above it, and the selected ROM stays selected.
  void listsFollowTheDisk() {
    ClickFile(QStringLiteral("alpha.gb"));
    const QString chosen = window_->Label2->text();
    WriteBytes(Path("delta.gb"), SampleRom(100));
    // The QTRY macros keep the event loop running and look again until the condition holds or
    // their time is up. News of a changed folder comes through that loop, so a plain comparison
    // here would look too early.
    QTRY_VERIFY(window_->File1->fileNames().contains(QStringLiteral("delta.gb")));
    QVERIFY(QFile::remove(Path("delta.gb")));
    QTRY_COMPARE(window_->File1->fileNames(), (QStringList{"alpha.gb", "big.gb"}));
    // Showing the new contents may not lose the current row: the same file has to be current and
    // selected after a file has come and gone.
    QCOMPARE(window_->File1->currentItem()->text(), QStringLiteral("alpha.gb"));
    QVERIFY(window_->File1->currentItem()->isSelected());

    const auto folder_names = [this] {
      QStringList names;
      // Trimmed because the rows carry leading spaces, which are not part of the folder's name.
      for (int i = 0; i < window_->Dir1->count(); ++i) names << window_->Dir1->item(i)->text().trimmed();
      return names;
    };
    QVERIFY(QDir(folder_.path()).mkdir(QStringLiteral("gone")));
    QTRY_VERIFY(folder_names().contains(QStringLiteral("gone")));
    window_->Dir1->setFocus();
    const auto gone = window_->Dir1->findItems(QStringLiteral("gone"), Qt::MatchEndsWith);
    QCOMPARE(gone.size(), 1);
    window_->Dir1->setCurrentItem(gone.first());
    TypeKey(Qt::Key_Space);
    QCOMPARE(window_->Dir1->path(), Path("gone"));
    QVERIFY(QDir(folder_.path()).rmdir(QStringLiteral("gone")));
    // The folder being shown has just been deleted, so Dir1 has to climb to the one above it and
    // the file list has to follow.
    QTRY_COMPARE(window_->Dir1->path(), QDir::currentPath());
    QCOMPARE(window_->File1->folder(), QDir::currentPath());
    QVERIFY(!folder_names().contains(QStringLiteral("gone")));
    QCOMPARE(window_->Label2->text(), chosen);
  }

  // A volume mounted or taken away while the window is elsewhere shows as it
  // is once the window is active again.
  void driveListFollowsTheVolumes() {
    QTemporaryDir mount_point;
    const QByteArray where = QFile::encodeName(mount_point.path());
    if (::mount("gbtrox-test", where.constData(), "tmpfs", 0, "size=1m") != 0) {
      QSKIP("mounting a tmpfs is not allowed here");
    }
    // Makes another window active and then ours again, the moment at which the drive list is
    // brought up to date. The QVERIFYs inside leave just the lambda when they fail.
    const auto come_back = [this] {
      QWidget elsewhere;
      elsewhere.show();
      QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
      elsewhere.close();
      window_->activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    };
    bool known = false;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
      // A mount may succeed and still not be listed, so the system is asked first. A failure
      // further down is then about the window and not about the machine.
      known = known || volume.rootPath() == mount_point.path();
    }
    if (!known) {
      ::umount(where.constData());
      QSKIP("a volume mounted here does not show in the system's list of volumes");
    }
    come_back();
    // The result is stored, the volume unmounted, and the check made last: a failing check returns
    // at once and would otherwise leave the volume mounted. driveNotReadyGoesBack keeps to the
    // same order.
    const bool listed = window_->Drive1->findText(mount_point.path()) >= 0;
    ::umount(where.constData());
    QVERIFY2(listed, "the new volume is not in the drive list");
    const QString shown = window_->Drive1->drive();
    come_back();
    QCOMPARE(window_->Drive1->findText(mount_point.path()), -1);
    // Bringing the list up to date may not change the selected drive, and the user gets no message
    // about it.
    QCOMPARE(window_->Drive1->drive(), shown);
    QVERIFY(desktop_.messages.isEmpty());
  }

  void driveNotReadyGoesBack() {
    // Going back needs a drive that works: the one holding the working
    // folder. In a chroot the system's list of volumes names them as seen
    // from outside, and none of them holds the working folder.
    if (window_->Drive1->DriveOf(QDir::currentPath()).isEmpty()) {
      QSKIP("the working folder lies on no volume of the system's list (a chroot?)");
    }
    QTemporaryDir mount_point;
    const QByteArray where = QFile::encodeName(mount_point.path());
    if (::mount("gbtrox-test", where.constData(), "tmpfs", 0, "size=1m") != 0) {
      QSKIP("mounting a tmpfs is not allowed here");
    }
    Open();  // the drive list now holds the new volume
    const QString previous = window_->Drive1->drive();
    const bool listed = window_->Drive1->findText(mount_point.path()) >= 0;
    ::umount(where.constData());
    // After the unmount the empty folder would still be there and readable as part of the volume
    // below. Removing it makes the path invalid, which is what a drive that is not ready means
    // here.
    QVERIFY(mount_point.remove());
    if (!listed) QSKIP("a volume mounted here does not show in the system's list of volumes");

    window_->Drive1->setFocus();
    // LastDrive has to hold the current drive once the box has the focus; it is where the window
    // goes back to when the new choice fails.
    QCOMPARE(window_->LastDrive, previous);
    // The window has stayed active since Open, so its list still holds the vanished volume and it
    // can be chosen.
    window_->Drive1->setCurrentIndex(window_->Drive1->findText(mount_point.path()));
    QCOMPARE(desktop_.messages, QStringList{"Drive not ready"});
    QCOMPARE(window_->Drive1->drive(), previous);
    QCOMPARE(window_->LastDrive, previous);
    QCOMPARE(window_->Dir1->path(), QDir::currentPath());  // the folder the user was in
    QCOMPARE(window_->File1->folder(), window_->Dir1->path());
    QCOMPARE(window_->Label2->text(), QStringLiteral("Select ROM to deassemble"));
  }

  // Four ways out: Esc, the button, the menu and closing the window. Each one starts from a new
  // window, because the one before has ended the program.
  void escExitAndCloseEndTheProgram() {
    QVERIFY(EndsTheProgram([this] { TypeKey(Qt::Key_Escape); }));
    Open();
    QVERIFY(EndsTheProgram([this] { QTest::mouseClick(window_->EXITTrox, Qt::LeftButton); }));
    Open();
    QVERIFY(EndsTheProgram([this] { window_->MenuFileExit->trigger(); }));
    Open();
    QVERIFY(EndsTheProgram([this] { window_->close(); }));
  }

  void optionPairsAgreeAfterEveryRowOfTheTable() {
    const std::pair<QCheckBox*, QAction*> pairs[] = {{window_->CheckHex, window_->MenuOptionsHex},
                                                     {window_->CheckDec, window_->MenuOptionsDec},
                                                     {window_->CheckOpc, window_->MenuOptionsOpc},
                                                     {window_->CheckIns, window_->MenuOptionsIns}};
    // Goes through both ways to change a setting, the check box and its menu item, each from the
    // on and the off state, and compares both sides after each step.
    for (const auto& [box, item] : pairs) {
      ClickBox(box);  // checked / marked, clicks the box
      QCOMPARE(box->checkState(), Qt::Unchecked);
      QVERIFY(!item->isChecked());
      ClickBox(box);  // unchecked / unmarked, clicks the box
      QCOMPARE(box->checkState(), Qt::Checked);
      QVERIFY(item->isChecked());
      item->trigger();  // checked / marked, chooses the item
      QCOMPARE(box->checkState(), Qt::Unchecked);
      QVERIFY(!item->isChecked());
      item->trigger();  // unchecked / unmarked, chooses the item
      QCOMPARE(box->checkState(), Qt::Checked);
      QVERIFY(item->isChecked());
    }
    // A mixed sequence of clicks, Space on a focused box and menu choices.
    for (int step = 0; step < 40; ++step) {
      // Spreads the steps over the four pairs in a fixed order, so a failure can be repeated.
      // Steps 0, 1 and 2 take pairs 0, 3 and 2 with a click, Space and the menu; step 3 clicks
      // pair 2 again.
      const auto& [box, item] = pairs[(step * 7 + step / 3) % 4];
      switch (step % 3) {
        case 0: ClickBox(box); break;
        case 1: box->setFocus(); QTest::keyClick(box, Qt::Key_Space); break;
        default: item->trigger(); break;
      }
      // Compares all four pairs and not just the one used, so a step that disturbs another pair's
      // agreement is caught as well.
      for (const auto& [each_box, each_item] : pairs) {
        QCOMPARE(each_box->checkState() == Qt::Checked, each_item->isChecked());
      }
    }
  }

  // One column is switched off by its box and the other by its menu item, so both routes have to
  // reach the run. The flags given to gbtrox-cli name the same two columns.
  void runWritesOnlyTheColumnsSwitchedOn() {
    ClickBox(window_->CheckHex);
    window_->MenuOptionsOpc->trigger();
    window_->Label2->setText(Path("beta.gbc"));
    TypeListingName(QStringLiteral("columns.txt"));
    PressEnterIn(window_->OutFile);
    QCOMPARE(ReadAll(Path("columns.txt")),
             CliListing(Path("beta.gbc"), {QStringLiteral("--no-hex"), QStringLiteral("--no-opcodes")}));
  }

  // The caption a language switch writes into a control of the table.
  QString CaptionOf(const char* control) const {
    // The table mixes menus, menu items, a combo box, buttons and labels, each with its own way to
    // read its text. For the combo box it is entry 2, the all-files one, as a switch leaves the
    // other entries alone. A name that is not found gives a text no caption matches, so the
    // comparison fails and names the control.
    QObject* object = window_->findChild<QObject*>(QLatin1String(control));
    if (auto* menu = qobject_cast<QMenu*>(object)) return menu->title();
    if (auto* item = qobject_cast<QAction*>(object)) return item->text();
    if (auto* box = qobject_cast<QComboBox*>(object)) return box->itemText(2);
    if (auto* button = qobject_cast<QAbstractButton*>(object)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(object)) return label->text();
    return QStringLiteral("<no control %1>").arg(QLatin1String(control));
  }

  // Takes a parameter, so Qt Test does not run it as a test although it stands among the slots. It
  // stops at the first wrong caption; the QVERIFY2 marks the test as failed, but the calling test
  // goes on.
  void CompareCaptions(bool english) {
    for (const Caption& caption : kCaptions) {
      const QString expected = QString::fromUtf8(english ? caption.english : caption.italian);
      QVERIFY2(CaptionOf(caption.control) == expected,
               qPrintable(QStringLiteral("%1 shows \"%2\", not \"%3\"")
                              .arg(QLatin1String(caption.control), CaptionOf(caption.control),
                                   expected)));
    }
  }

  void startsWithTheEnglishCaptions() {
    CompareCaptions(true);
    QCOMPARE(window_->Estensione->itemText(0), QStringLiteral("Game Boy (*.gb)"));
    QCOMPARE(window_->Estensione->itemText(1), QStringLiteral("Game Boy Color (*.gbc)"));
    QCOMPARE(window_->MenuFile->title(), QStringLiteral("&File"));
    QCOMPARE(window_->MenuInfo->title(), QStringLiteral("?"));
  }

  void languagesSwitchEveryCaption() {
    window_->MenuLanguageEnglish->trigger();  // already English: nothing changes
    // Choosing the language already in use must not rewrite the captions. The date shows it: a
    // switch to English writes "Made in May 14, 2000", while the starting text names April 28.
    QCOMPARE(window_->LabelDate->text(), QStringLiteral("Made in April 28, 2000"));
    CompareCaptions(true);

    window_->MenuLanguageItalian->trigger();
    CompareCaptions(false);
    QVERIFY(window_->MenuLanguageItalian->isChecked());
    QVERIFY(!window_->MenuLanguageEnglish->isChecked());
    QCOMPARE(window_->LabelDate->text(), QStringLiteral("Creato il 14 Maggio, 2000"));
    QCOMPARE(window_->START->text(), QStringLiteral("&AVVIA"));
    QCOMPARE(window_->Estensione->itemText(2), QStringLiteral("Tutti i File (*.*)"));
    QVERIFY(window_->Description->text().contains(QStringLiteral("apparirà \"FATTO\" il lavoro è compiuto")));
    // A second choice of the same item must not clear its mark, as a plain checkable action would.
    window_->MenuLanguageItalian->trigger();  // twice: nothing changes
    QVERIFY(window_->MenuLanguageItalian->isChecked());
    CompareCaptions(false);

    window_->MenuLanguageEnglish->trigger();
    CompareCaptions(true);
    // Not the text the window started with: coming back from Italian writes the English date of
    // the language table.
    QCOMPARE(window_->LabelDate->text(), QStringLiteral("Made in May 14, 2000"));
    QCOMPARE(window_->Texts.AboutText, QStringLiteral("By VOLTESSA"));
    QCOMPARE(window_->Texts.OpenTitle, QStringLiteral("Open ROM"));

    // What a switch leaves alone.
    QCOMPARE(window_->windowTitle(), WindowCaption());
    QCOMPARE(window_->MenuFile->title(), QStringLiteral("&File"));
    QCOMPARE(window_->MenuInfo->title(), QStringLiteral("?"));
    QCOMPARE(window_->Estensione->itemText(0), QStringLiteral("Game Boy (*.gb)"));
    QCOMPARE(window_->Label4->text(), Deassembler::ContactMailAddress());
    QCOMPARE(window_->Link->text(), Deassembler::ContactWebAddress());
  }

  void promptFollowsTheLanguageAndAPathStays() {
    // Label2 holds either the prompt or a path. The prompt is translated at each switch, while a
    // path has to survive any number of switches unchanged.
    window_->MenuLanguageItalian->trigger();
    QCOMPARE(window_->Label2->text(), QStringLiteral("Scegli la ROM da disassemblare"));
    window_->MenuLanguageEnglish->trigger();
    QCOMPARE(window_->Label2->text(), QStringLiteral("Select ROM to deassemble"));
    ClickFile(QStringLiteral("alpha.gb"));
    const QString path = window_->Label2->text();
    window_->MenuLanguageItalian->trigger();
    window_->MenuLanguageEnglish->trigger();
    window_->MenuLanguageItalian->trigger();
    QCOMPARE(window_->Label2->text(), path);
  }

  void doneStaysAndTheNextRunWritesFatto() {
    window_->Label2->setText(Path("beta.gbc"));
    TypeListingName(QStringLiteral("done.txt"));
    PressEnterIn(window_->OutFile);
    QCOMPARE(window_->TroxDONE->text(), QStringLiteral("DONE"));
    window_->MenuLanguageItalian->trigger();
    // TroxDONE reports the last run, so a language switch leaves it as it is. The next run writes
    // it in the language then in use, even when it writes to the same listing name again.
    QCOMPARE(window_->TroxDONE->text(), QStringLiteral("DONE"));
    PressEnterIn(window_->OutFile);
    QCOMPARE(window_->TroxDONE->text(), QStringLiteral("FATTO"));
  }

  void italianMessagesAndOpenDialog() {
    window_->MenuLanguageItalian->trigger();
    // The first click finds no ROM, and the second finds a ROM but no listing name, so the two
    // Italian messages come in this order.
    QTest::mouseClick(window_->START, Qt::LeftButton);
    window_->Label2->setText(Path("alpha.gb"));
    window_->OutFile->clear();
    QTest::mouseClick(window_->START, Qt::LeftButton);
    QCOMPARE(desktop_.messages,
             (QStringList{"Scegli una ROM", "Inserisci il nome del file di Destinazione"}));
    window_->MenuFileOpen->trigger();
    QCOMPARE(desktop_.dialog_calls,
             QStringList{"Apri ROM|.|Game Boy ROM (*.gb) (*.gb);;Game Boy Color ROM (*.gbc) "
                         "(*.gbc);;Tutti i File (*.*) (*)"});
  }

  void aboutInBothLanguagesFromBothPlaces() {
    QTest::mouseClick(window_->About, Qt::LeftButton);
    window_->MenuInfoAbout->trigger();
    window_->MenuLanguageItalian->trigger();
    QTest::mouseClick(window_->About, Qt::LeftButton);
    window_->MenuInfoAbout->trigger();
    window_->MenuLanguageEnglish->trigger();
    window_->MenuInfoAbout->trigger();
    // The order follows the steps above: button and menu in English, both in Italian, then the
    // menu after switching back.
    QCOMPARE(desktop_.messages, (QStringList{"By VOLTESSA", "By VOLTESSA", "Da VOLTESSA",
                                             "Da VOLTESSA", "By VOLTESSA"}));
    QCOMPARE(desktop_.message_titles, QStringList(5, QStringLiteral("GB Trox")));
  }

  void linksOpenTheirAddressOncePerClick() {
    // Qt reports BitmapCursor for a cursor made from an image, so this tells the links' own
    // pointer from the standard shapes.
    QCOMPARE(window_->Label4->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(window_->Link->cursor().shape(), Qt::BitmapCursor);
    QTest::mouseClick(window_->Label4, Qt::LeftButton);
    QTest::mouseClick(window_->Label4, Qt::LeftButton);
    QTest::mouseClick(window_->Link, Qt::LeftButton);
    QTest::mouseClick(window_->Label1, Qt::LeftButton);  // a caption, not a link
    const QUrl mail(QStringLiteral("mailto:") + window_->Label4->text());
    const QUrl web(window_->Link->text());
    // Two clicks on Label4 and one on Link give three entries in that order; the click on the
    // plain caption Label1 adds none.
    QCOMPARE(desktop_.opened, (QList<QUrl>{mail, mail, web}));
    QCOMPARE(mail.toString(), QStringLiteral("mailto:") + Deassembler::ContactMailAddress());
    QCOMPARE(web.toString(), Deassembler::ContactWebAddress());
    QVERIFY(desktop_.messages.isEmpty());

    // A desktop with no program to open addresses: each click says so.
    desktop_.opener_installed = false;
    QTest::mouseClick(window_->Link, Qt::LeftButton);
    QTest::mouseClick(window_->Label4, Qt::LeftButton);
    QCOMPARE(desktop_.messages,
             (QStringList{"Cannot open \"" + web.toString() +
                              "\": this desktop has no program to open it (such as xdg-open)",
                          "Cannot open \"" + mail.toString() +
                              "\": this desktop has no program to open it (such as xdg-open)"}));
  }

  // Enter, Esc and Space typed into a box or the Open dialog do what they do
  // there and never reach the window's own key handling: one box per Enter
  // typed into the window, and the program keeps running.
  void keysInABoxOrDialogStayThere_data() {
    QTest::addColumn<QString>("opens");  // "Enter, no ROM", "About" or "Open ROM"
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("seen");
    const std::pair<const char*, Qt::Key> keys[] = {
        {"Enter", Qt::Key_Return}, {"Esc", Qt::Key_Escape}, {"Space", Qt::Key_Space}};
    for (const auto& [key_name, key] : keys) {
      // Each key is tried on the message box and on the About box, which makes six rows; the Open
      // dialog adds a seventh with Esc. The key is stored as an int, the type the test fetches it
      // as.
      QTest::addRow("no ROM box, %s", key_name) << "Enter, no ROM" << int(key) << "box: Select a ROM";
      QTest::addRow("About box, %s", key_name) << "About" << int(key) << "box: By VOLTESSA";
    }
    QTest::addRow("Open ROM dialog, Esc") << "Open ROM" << int(Qt::Key_Escape) << "dialog";
  }

  void keysInABoxOrDialogStayThere() {
    QFETCH(QString, opens);
    QFETCH(int, key);
    QFETCH(QString, seen);
    RealBoxes boxes;
    boxes.keys = {Qt::Key(key)};
    // Replaces the window that init opened, since this test needs real boxes. Its services write
    // to the local boxes record, not to desktop_.
    window_ = std::make_unique<Deassembler>(std::make_unique<RealServices>(&boxes));
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    // An existing file is named as the listing, so a run started by a stray key could be seen by a
    // change in its contents.
    WriteBytes(Path("keep.txt"), "the user's own text");
    TypeListingName(QStringLiteral("keep.txt"));
    const bool ended = EndsTheProgram([&] {
      if (opens == QLatin1String("About")) {
        QTest::mouseClick(window_->About, Qt::LeftButton);
      } else if (opens == QLatin1String("Open ROM")) {
        window_->MenuFileOpen->trigger();
      } else {
        PressEnterIn(window_->OutFile);
      }
    });
    QVERIFY(!ended);
    // One entry means one box. An Enter that closed the box and also reached the window would open
    // a second one, which would be listed here and, with no key left for it, in left_open too.
    QCOMPARE(boxes.opened, QStringList{seen});
    QCOMPARE(boxes.left_open.join(','), QString());
    QCOMPARE(ReadAll(Path("keep.txt")), QByteArray("the user's own text"));
    QCOMPARE(window_->Label2->text(), QStringLiteral("Select ROM to deassemble"));
  }

  // The Open ROM dialog of Qt's own speaks the window's language, Qt's
  // translation of its texts (Debian's qt6-translations-l10n), and shows
  // its columns whole.
  void openDialogSpeaksTheLanguageAndShowsItsColumns_data() {
    QTest::addColumn<bool>("italian");
    QTest::addColumn<QStringList>("texts");  // Look in, File name, Open, Cancel, the columns
    QTest::newRow("English") << false
                             << QStringList{"Look in:", "File &name:", "&Open", "Cancel", "Name",
                                            "Size", "Type", "Date Modified"};
    QTest::newRow("Italian") << true
                             << QStringList{"Cerca in:", "&Nome del file:", "&Apri", "Annulla",
                                            "Nome", "Dimensione", "Tipo", "Data di modifica"};
  }

  void openDialogSpeaksTheLanguageAndShowsItsColumns() {
    QFETCH(bool, italian);
    QFETCH(QStringList, texts);
    RealBoxes boxes;
    boxes.keys = {Qt::Key_Escape};
    QStringList shown;
    QStringList clipped;
    // Called by AnswerWhenOpen while the dialog is open. It gathers the texts in the order of the
    // test's data: two labels, two buttons, then the column titles. Anything not found adds a note
    // in parentheses instead, so the comparison at the end shows what was absent.
    boxes.look = [&](QWidget* dialog) {
      // Names that Qt gives to the parts of its own file dialog, as is treeView below. A dialog
      // drawn by the desktop would not have them.
      for (const char* name : {"lookInLabel", "fileNameLabel"}) {
        const auto* label = dialog->findChild<QLabel*>(QLatin1String(name));
        shown << (label != nullptr ? label->text() : QStringLiteral("(no %1)").arg(name));
      }
      const auto* buttons = dialog->findChild<QDialogButtonBox*>();
      for (const auto role : {QDialogButtonBox::Open, QDialogButtonBox::Cancel}) {
        const QPushButton* button = buttons != nullptr ? buttons->button(role) : nullptr;
        shown << (button != nullptr ? button->text() : QStringLiteral("(no button)"));
      }
      auto* files = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
      if (files == nullptr) {
        shown << QStringLiteral("(no list of files)");
        return;
      }
      QTest::qWait(200);  // the list of files fills as the folder is read
      const QAbstractItemModel* model = files->model();
      for (int column = 0; column < model->columnCount(files->rootIndex()); ++column) {
        shown << model->headerData(column, Qt::Horizontal).toString();
        // sizeHintForColumn is public in QAbstractItemView but protected in QTreeView, hence the
        // cast. The call is virtual, so QTreeView's own version still answers.
        const int needed = static_cast<const QAbstractItemView*>(files)->sizeHintForColumn(column);
        if (files->header()->sectionSize(column) < needed) {
          clipped << QStringLiteral("%1: %2 < %3")
                         .arg(shown.last())
                         .arg(files->header()->sectionSize(column))
                         .arg(needed);
        }
      }
    };
    window_ = std::make_unique<Deassembler>(std::make_unique<RealServices>(&boxes));
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    if (italian) window_->MenuLanguageItalian->trigger();
    // The trigger returns once Esc has closed the dialog, so shown and clipped are complete when
    // they are compared below.
    QVERIFY(!EndsTheProgram([&] { window_->MenuFileOpen->trigger(); }));
    QCOMPARE(boxes.opened, QStringList{"dialog"});
    QCOMPARE(shown, texts);
    QCOMPARE(clipped.join(", "), QString());
    // Qt's translations belong to the application and not to one window, so the language is set
    // back for the tests that follow.
    window_->MenuLanguageEnglish->trigger();
  }

  // The window's key handling takes nothing from the focused control.
  void enterAndLettersStillReachTheFocusedControl() {
    QSignalSpy returned(window_->OutFile, &QLineEdit::returnPressed);
    window_->OutFile->setFocus();
    // Keys sent without Shift type small letters, hence "ok". The Enter has to do two things: give
    // the field its returnPressed once, and start a run, which stops for want of a ROM.
    for (const Qt::Key key : {Qt::Key_O, Qt::Key_K, Qt::Key_Return}) TypeKey(key);
    QCOMPARE(window_->OutFile->text(), QStringLiteral("ok"));
    QCOMPARE(returned.count(), 1);
    QCOMPARE(desktop_.messages, QStringList{"Select a ROM"});

    window_->File1->setFocus();
    TypeKey(Qt::Key_Down);  // selects the first file
    TypeKey(Qt::Key_Return);
    QVERIFY(window_->File1->currentItem() != nullptr);
    QCOMPARE(window_->Label2->text(), Path(window_->File1->currentItem()->text()));
    // Still the one message from before: this Enter found the ROM that Down selected and the
    // listing name "ok" typed earlier, so the run went through.
    QCOMPARE(desktop_.messages, QStringList{"Select a ROM"});
    QCOMPARE(window_->TroxDONE->text(), QStringLiteral("DONE"));  // the Enter ran the file
  }

  void selectRomSetsLabel2AsAClickInTheFileList() {
    ClickFile(QStringLiteral("big.gb"));
    const QString clicked = window_->Label2->text();
    // Puts the prompt back, so the comparison below passes just when SelectRom has set the label
    // itself.
    window_->Label2->setText(QStringLiteral("Select ROM to deassemble"));
    window_->SelectRom(QStringLiteral("big.gb"));  // relative to the working folder
    QCOMPARE(window_->Label2->text(), clicked);
    // A path with ".." has to come out in the same form as a click gives, so one file does not
    // appear under two names.
    window_->SelectRom(Path("sub/../big.gb"));
    QCOMPARE(window_->Label2->text(), clicked);
    QCOMPARE(window_->File1->folder(), QDir::currentPath());
  }

  // A path longer than Label2's two lines keeps its file name on screen.
  void longPathKeepsTheFileNameInSight() {
    const QString name = QStringLiteral("Pocket Monsters - Crystal Version (J) [C][!].gbc");
    const QString path = QDir::currentPath() +
                         QStringLiteral("/roms/collection/nintendo/game boy color/japan/"
                                        "role playing games/complete sets/verified dumps/") +
                         name;
    window_->Label2->setText(path);
    // text() gives the full path whatever is drawn; ShownLines gives the shortened lines. The run
    // and the language switch work with the text, so it must not be shortened.
    QCOMPARE(window_->Label2->text(), path);
    const QStringList lines = window_->Label2->ShownLines();
    QVERIFY2(lines.size() <= 2, qPrintable(lines.join('|')));
    QVERIFY2(lines.join(QString()).endsWith(QLatin1Char('/') + name), qPrintable(lines.join('|')));
    // The beginning of the path has to stay visible as well, so what is left out comes from the
    // middle.
    QVERIFY2(lines.join(QString()).startsWith(QDir::currentPath().left(5)),
             qPrintable(lines.join('|')));
    const QFontMetrics metrics(window_->Label2->font());
    for (const QString& line : lines) {
      // Trimmed because a space at the end of a line takes no visible room.
      QVERIFY(metrics.horizontalAdvance(line.trimmed()) <= window_->Label2->contentsRect().width());
    }
    // A name too long for the two lines on its own keeps its end, where
    // its extension is.
    const QString long_name = QString(300, QLatin1Char('x')) + QStringLiteral("-end.gb");
    window_->Label2->setText(Path(long_name));
    const QStringList name_lines = window_->Label2->ShownLines();
    QVERIFY2(name_lines.size() <= 2, qPrintable(name_lines.join('|')));
    QVERIFY2(name_lines.join(QString()).endsWith(QStringLiteral("xx-end.gb")), qPrintable(name_lines.join('|')));
    window_->Label2->setText(path);
    // The mouse resting on it shows the whole path.
    QHelpEvent rest(QEvent::ToolTip, QPoint(5, 5), window_->Label2->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(window_->Label2, &rest);
    QCOMPARE(QToolTip::text(), path);
    QToolTip::hideText();
    // A short path is shown whole.
    window_->Label2->setText(Path("big.gb"));
    QCOMPARE(window_->Label2->ShownLines().join(QString()), Path("big.gb"));

    const QString artifacts = QStringLiteral(GBTROX_ARTIFACT_DIR);
    // Creates the folder and its parents and also succeeds when they exist, so the tests that save
    // pictures can run in any order.
    QDir().mkpath(artifacts);
    window_->Label2->setText(path);
    QVERIFY(window_->grab().save(artifacts + QStringLiteral("/window-long-path.png")));
  }

  // Saves the window after a finished run, first in English and then in Italian, for a person to
  // look at. It checks that the pictures could be written and compares nothing in them.
  void screenshot() {
    window_->Label2->setText(Path("alpha.gb"));
    TypeListingName(QStringLiteral("alpha.txt"));
    PressEnterIn(window_->OutFile);
    const QString artifacts = QStringLiteral(GBTROX_ARTIFACT_DIR);
    QDir().mkpath(artifacts);
    QVERIFY(window_->grab().save(artifacts + QStringLiteral("/window.png")));
    window_->MenuLanguageItalian->trigger();
    QVERIFY(window_->grab().save(artifacts + QStringLiteral("/window-italian.png")));
  }
};

// Supplies main with a QApplication, needed for widgets, and runs the class's tests. The include
// after it brings in the code moc makes for the class, which is necessary because the Q_OBJECT
// class stands in a .cpp file and not in a header.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
