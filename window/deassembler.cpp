/*
 * Runs the main window: it builds the controls, keeps the drive, folder and file lists in step,
 * and turns the user's choices into a disassembly run. A ROM's path reaches Label2 from the file
 * list, the Open dialog or SelectRom, and START_Click reads it there, together with OutFile and
 * the four boxes. The run blocks the window's thread and reports through BarProgress and a
 * RunResult. A change of the drive list sets off its own handler, so code that only aligns the
 * lists blocks its signals first.
 */
#include "window/deassembler.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QScreen>
#include <QStorageInfo>
#include <QTimer>
#include <algorithm>

#include "base/version.h"
#include "run/run.h"
#include "window/caption_room.h"
#include "window/captions.h"
#include "window/listed_share.h"
#include "window/look.h"

namespace gbtrox::window {

namespace {

// The window's progress bar as the run's progress receiver. The run keeps
// the window's thread, so every value is painted at once.
class BarProgress final : public ProgressReceiver {
 public:
  explicit BarProgress(QProgressBar* bar) : bar_(bar) {}
  void SetRange(int minimum, int maximum) override {
    bar_->setMinimum(minimum);
    bar_->setMaximum(maximum);
  }
  void SetValue(int value) override {
    // QProgressBar ignores a value beyond its maximum, so without the cap a 130 against a maximum
    // of 100 would leave the bar where it stood.
    bar_->setValue(std::min(value, bar_->maximum()));  // small ROMs count past 100
    bar_->repaint();
  }

 private:
  QProgressBar* bar_;
};

// A message of the run's, in the system's encoding of file names.
QString FromLocal(const std::string& text) {
  return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QString Deassembler::ContactMailAddress() { return QStringLiteral(GBTROX_CONTACT_MAIL); }
QString Deassembler::ContactWebAddress() { return QStringLiteral(GBTROX_CONTACT_WEB); }

// The order of steps matters: SetCaptions and ConnectHandlers need the controls and menus, and the
// menu bar's height is measured with its titles in place. Null services are replaced by a plain
// WindowServices.
Deassembler::Deassembler(std::unique_ptr<WindowServices> services)
    : services_(services ? std::move(services) : std::make_unique<WindowServices>()),
      key_preview_(new KeyPreview(this, [this](int code) {
        Form_Keypress(code);
        return code == 27;  // every key but Esc goes on to the focused control
      })) {
  InstallFontSubstitutes();
  setObjectName(QStringLiteral("DEASSEMBLER"));
  setWindowTitle(QString::fromUtf8(kApplicationTitle) + QLatin1Char(' ') +
                 QLatin1String(kVersion));
  QIcon icon;  // the program's icon, in each size the desktop draws it
  for (const int side : {16, 32, 48, 64, 128, 256})
    icon.addFile(QStringLiteral(":/gbtrox/%1x%1/gbtrox.png").arg(side), QSize(side, side));
  setWindowIcon(icon);
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

  setFont(SansSerif());
  auto* client = new QWidget(this);
  client->setFixedSize(kClientSize);
  setCentralWidget(client);
  CreateControls(client);
  CreateMenus();
  SetCaptions(this, Language::English);
  ConnectHandlers();
  SetTabOrder();
  setFixedSize(kClientSize.width(), kClientSize.height() + menuBar()->sizeHint().height());

  // The lists start at the working folder and its volume.
  const QString working = QDir::currentPath();
  {
    const QSignalBlocker quiet(Drive1);
    Drive1->setDrive(Drive1->DriveOf(working));
  }
  Dir1->setPath(working);
  Dir1_Change();

  Form_Load();
  FitCaptions(client);

  // Centred on the screen; a window larger than the screen (a desktop's
  // scale can make it so) keeps its top-left corner on it, with the title
  // bar and the menus in reach.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect free_area = screen->availableGeometry();
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(free_area.center());
    // A window 2000 pixels wide on a screen 1920 wide that starts at 0 would be centred at about
    // -40; the larger of the two values gives 0.
    move(std::max(frame.left(), free_area.left()), std::max(frame.top(), free_area.top()));
  }
  OutFile->setFocus();
}

void Deassembler::Form_Load() {
  Estensione->setCurrentText(QString::fromUtf8(kFileTypeItems[0]));
  Texts.AboutText = QString::fromUtf8(kAboutText.english);
  Texts.DoneText = QString::fromUtf8(kDoneText.english);
  // Stands only until the first language switch: SwitchLanguage writes kDateText here, also on the
  // way back to English.
  LabelDate->setText(QString::fromUtf8(kStartupDateText));
  Texts.NoRomText = QString::fromUtf8(kNoRomText.english);
  Texts.NoOutputText = QString::fromUtf8(kNoOutputText.english);
  Texts.OpenFilter = QString::fromUtf8(kOpenFilter.english);
  Texts.OpenTitle = QString::fromUtf8(kOpenTitle.english);
  Texts.RomPromptEnglish = QString::fromUtf8(kRomPromptEnglish);
  Texts.RomPromptItalian = QString::fromUtf8(kRomPromptItalian);
}

void Deassembler::TellOnceShown(const QString& text) {
  // A zero timer fires once the event loop runs, so this can be called before the window is shown.
  // With this as the context, the message is dropped if the window is destroyed first.
  QTimer::singleShot(0, this, [this, text] { ShowMessage(text); });
}

void Deassembler::ShowMessage(const QString& text) {
  services_->ShowMessage(this, QString::fromUtf8(kApplicationTitle), text);
}

void Deassembler::EndProgram() { QCoreApplication::exit(0); }

void Deassembler::closeEvent(QCloseEvent* event) {
  event->accept();
  EndProgram();
}

// ActivationChange comes on losing activation as well as on gaining it; isActiveWindow picks out
// the gain.
void Deassembler::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // Volumes come and go while the window is elsewhere.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) Drive1->Refresh();
}

void Deassembler::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  key_preview_->Attach();
}

void Deassembler::Form_Keypress(int character_code) {
  if (character_code == 27) {
    EndProgram();
  } else if (character_code == 13) {
    START_Click();
  }
}

void Deassembler::START_Click() {
  const QString rom = Label2->text();
  if (rom == Texts.RomPromptEnglish || rom == Texts.RomPromptItalian) {
    ShowMessage(Texts.NoRomText);
    OutFile->setFocus();
    return;
  }
  const QString listing = OutFile->text();
  if (listing.isEmpty()) {
    ShowMessage(Texts.NoOutputText);
    OutFile->setFocus();
    return;
  }

  RunRequest request;
  request.rom_path = QFile::encodeName(rom).toStdString();
  request.listing_path = QFile::encodeName(listing).toStdString();
  request.options = {.Hex = CheckHex->checkState() != Qt::Unchecked,
                     .Dec = CheckDec->checkState() != Qt::Unchecked,
                     .Opc = CheckOpc->checkState() != Qt::Unchecked,
                     .Ins = CheckIns->checkState() != Qt::Unchecked};
  const RunResult result = RunWatchingTheStopRequest(request);
  if (EndedOnStopRequest(result)) return;
  if (result.ok()) {
    TroxDONE->setText(Texts.DoneText);
  } else {
    // After a full disk the bar is set from the ROM and the listing; after another failure it
    // stays where the run left it.
    if (result.status == RunStatus::DiskFull) TroxProgress->setValue(ListedPercent(rom, listing));
    ShowMessage(FromLocal(result.message));
  }
  OutFile->setFocus();
}

// Points request.stop at the flag in run_stop_, so that a request made while the run is under way
// can reach it; run_stop_ must therefore outlive the call. running is true just around
// RunDisassembly. With no run_stop_ the run gets no flag.
RunResult Deassembler::RunWatchingTheStopRequest(RunRequest& request) {
  BarProgress progress(TroxProgress);
  if (run_stop_ == nullptr) return RunDisassembly(request, &progress);
  request.stop = &run_stop_->requested;
  run_stop_->running.store(true);
  RunResult result = RunDisassembly(request, &progress);
  run_stop_->running.store(false);
  return result;
}

// True whenever a stop was requested, even if the run ended some other way first: the signal then
// carries an empty text and false, and START_Click shows neither DoneText nor an error. A stopped
// run passes its message, and true only if stopped_at is 0 or more.
bool Deassembler::EndedOnStopRequest(const RunResult& result) {
  if (run_stop_ == nullptr || !run_stop_->requested.load()) return false;
  const bool stopped = result.status == RunStatus::Stopped;
  Q_EMIT runStopped(stopped ? FromLocal(result.message) : QString(),
                    stopped && result.stopped_at >= 0);
  return true;
}

void Deassembler::Drive1_GotFocus() {
  // The message box of a failed change takes the focus and gives it back;
  // that return must not make the failed drive the one to go back to.
  if (!changing_drive_) LastDrive = Drive1->drive();
}

void Deassembler::Drive1_Change() {
  const QString drive = Drive1->drive();
  // A copy, as a nested call and Dir1_Change write LastDrive. Going from A to an unready B,
  // previous is A; after the message setDrive(A) runs this handler again, which shows A's folder
  // and sets LastDrive to A.
  const QString previous = LastDrive;
  const bool outermost = !changing_drive_;
  changing_drive_ = true;
  // For a path with nothing mounted on it QStorageInfo answers with the volume that contains it,
  // so rootPath must equal drive: an unmounted /media/usb would otherwise pass as /.
  const QStorageInfo volume(drive);
  // Back to the folder last shown on that drive, where it is still there.
  const bool ready = volume.isValid() && volume.isReady() && volume.rootPath() == drive &&
                     (Dir1->setPath(folder_on_drive_.value(drive, drive)) || Dir1->setPath(drive));
  if (ready) {
    Dir1_Change();
  } else {
    ShowMessage(QString::fromUtf8(kDriveNotReadyText));
    Drive1->setDrive(previous);  // runs this handler again when it is a change
  }
  LastDrive = Drive1->drive();
  // A nested call must leave the flag set, or Drive1_GotFocus would record a drive while the outer
  // call is still at work.
  if (outermost) changing_drive_ = false;
}

void Deassembler::Dir1_Change() {
  File1->setFolder(Dir1->path());
  // A folder that went away can leave the lists on another volume.
  const QString drive = Drive1->DriveOf(Dir1->path());
  if (drive != Drive1->drive()) {
    // The folder is already right and only the drive list follows it. As Drive1_Change does not
    // run, LastDrive is set by hand.
    const QSignalBlocker quiet(Drive1);
    Drive1->setDrive(drive);
    LastDrive = drive;
  }
  folder_on_drive_.insert(drive, Dir1->path());
}

QString Deassembler::PathInFolderList(const QString& file_name) const {
  return Dir1->path() + QLatin1Char('/') + file_name;
}

void Deassembler::File1_Click(const QString& file_name) {
  Label2->setText(PathInFolderList(file_name));
}

void Deassembler::SelectRom(const QString& path) {
  const QFileInfo rom(path);
  // Absolute and cleaned, to compare with Dir1's path: roms/../game.gb given while in /work yields
  // /work.
  const QString folder = QDir::cleanPath(rom.absolutePath());
  if (folder != Dir1->path() && Dir1->setPath(folder)) {
    const QSignalBlocker quiet(Drive1);  // no drive change: the lists are already there
    Drive1->setDrive(Drive1->DriveOf(folder));
    Dir1_Change();
  }
  // If the folder list could not go there, nothing is selected, but Label2 takes the ROM's path
  // all the same.
  if (Dir1->path() == folder) File1->ShowSelected(rom.fileName());
  Label2->setText(folder + QLatin1Char('/') + rom.fileName());
}

void Deassembler::Estensione_click(int index) {
  switch (index) {
    case 0: File1->setPattern(QStringLiteral("*.gb")); break;
    case 1: File1->setPattern(QStringLiteral("*.gbc")); break;
    case 2: File1->setPattern(QStringLiteral("*.*")); break;
    default: break;
  }
}

void Deassembler::MenuFileOpen_Click() {
  SelectedFileName = services_->GetOpenFileName(this, Texts.OpenTitle, QStringLiteral("."),
                                                ToQtFileFilter(Texts.OpenFilter));
  // Empty means no file was chosen, and the text already in Label2 stays. The lists do not follow
  // a file opened here.
  if (!SelectedFileName.isEmpty()) Label2->setText(SelectedFileName);
}

void Deassembler::MenuFileExit_Click() { EndProgram(); }
void Deassembler::EXITTrox_Click() { EndProgram(); }

void Deassembler::ToggleMark(QAction* item) { item->setChecked(!item->isChecked()); }

// Expects the mark as it stood before the click. If the box changes, its handler has flipped the
// mark by the time setChecked runs, which then changes nothing; if the box already had the new
// state, no signal comes and setChecked alone sets the mark.
void Deassembler::ChooseOptionItem(QAction* item, QCheckBox* box) {
  if (item->isChecked()) {
    box->setCheckState(Qt::Unchecked);  // the box's handler echoes on the mark
    item->setChecked(false);
  } else {
    box->setCheckState(Qt::Checked);
    item->setChecked(true);
  }
}

void Deassembler::CheckHex_Click() { ToggleMark(MenuOptionsHex); }
void Deassembler::CheckDec_Click() { ToggleMark(MenuOptionsDec); }
void Deassembler::CheckOpc_Click() { ToggleMark(MenuOptionsOpc); }
void Deassembler::CheckIns_Click() { ToggleMark(MenuOptionsIns); }
void Deassembler::menuOptionsHex_Click() { ChooseOptionItem(MenuOptionsHex, CheckHex); }
void Deassembler::MenuOptionsDec_Click() { ChooseOptionItem(MenuOptionsDec, CheckDec); }
void Deassembler::MenuOptionsOpc_Click() { ChooseOptionItem(MenuOptionsOpc, CheckOpc); }
void Deassembler::MenuOptionsIns_Click() { ChooseOptionItem(MenuOptionsIns, CheckIns); }

void Deassembler::MenuLanguageEnglish_Click() {
  if (MenuLanguageEnglish->isChecked()) return;
  MenuLanguageItalian->setChecked(false);
  MenuLanguageEnglish->setChecked(true);
  SwitchLanguage(Language::English);
}

void Deassembler::MenuLanguageItalian_Click() {
  if (MenuLanguageItalian->isChecked()) return;
  MenuLanguageItalian->setChecked(true);
  MenuLanguageEnglish->setChecked(false);
  SwitchLanguage(Language::Italian);
}

void Deassembler::SwitchLanguage(Language language) {
  SetCaptions(this, language);
  qt_texts_.Use(language);
  Texts.AboutText = InLanguage(kAboutText, language);
  Texts.DoneText = InLanguage(kDoneText, language);
  LabelDate->setText(InLanguage(kDateText, language));
  Texts.NoRomText = InLanguage(kNoRomText, language);
  Texts.NoOutputText = InLanguage(kNoOutputText, language);
  Texts.OpenFilter = InLanguage(kOpenFilter, language);
  Texts.OpenTitle = InLanguage(kOpenTitle, language);
  const QString& other_prompt =
      language == Language::English ? Texts.RomPromptItalian : Texts.RomPromptEnglish;
  // A ROM's path equals neither prompt and stays; only the other language's prompt is replaced.
  if (Label2->text() == other_prompt) {
    Label2->setText(language == Language::English ? Texts.RomPromptEnglish
                                                  : Texts.RomPromptItalian);
  }
  // Last, since it measures the new texts. Each control goes back to its layout size and face
  // first, so repeated switches do not add up.
  FitCaptions(centralWidget());
}

void Deassembler::About_Click() { ShowMessage(Texts.AboutText); }
void Deassembler::MenuInfoAbout_Click() { ShowMessage(Texts.AboutText); }

void Deassembler::Label4_Click() { OpenContact(QUrl(QStringLiteral("mailto:") + ContactMailAddress())); }

void Deassembler::Link_Click(int /*index*/) { OpenContact(QUrl(ContactWebAddress())); }

void Deassembler::OpenContact(const QUrl& address) {
  if (!services_->OpenAddress(address)) {
    ShowMessage(QStringLiteral("Cannot open \"%1\": this desktop has no program to open it "
                               "(such as xdg-open)")
                    .arg(address.toString()));
  }
}

}  // namespace gbtrox::window
