// The one window of GB Trox. Its controls, menus and handlers carry the names
// the program's users and maintainers know them by.
#pragma once

#include <QCheckBox>
#include <QHash>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <atomic>
#include <memory>

#include "run/run.h"
#include "window/captions.h"
#include "window/key_preview.h"
#include "window/layout.h"
#include "window/ui_texts.h"
#include "window/widgets.h"
#include "window/window_services.h"

class QAction;
class QMenu;

namespace gbtrox::window {

// The application's title, the caption of every message box.
inline constexpr char kApplicationTitle[] = "GB Trox";

// A request from outside the window (a signal) that a run under way stop
// after its whole lines; `running` is the window's word that one is.
struct RunStop {
  std::atomic<bool> requested{false};
  std::atomic<bool> running{false};
};

class Deassembler : public QMainWindow {
  Q_OBJECT
 public:
  // services may be null for the desktop's own; the window keeps it.
  explicit Deassembler(std::unique_ptr<WindowServices> services = nullptr);

  // Controls.
  FolderList* Dir1;
  DriveList* Drive1;
  FileList* File1;
  QComboBox* Estensione;
  RoundedShape* Shape1;
  PathLabel* Label2;
  QLabel* Label_Destination;
  QLineEdit* OutFile;
  QLabel* Label_Progress;
  QProgressBar* TroxProgress;
  QLabel* Label1;
  ClickableLabel* Link;
  QLabel* Label3;
  ClickableLabel* Label4;
  QPushButton* START;
  QPushButton* EXITTrox;
  QPushButton* About;
  QLabel* Label5;
  QCheckBox* CheckHex;
  QCheckBox* CheckDec;
  QCheckBox* CheckOpc;
  QCheckBox* CheckIns;
  RoundedShape* Shape3;
  QLabel* Description;
  QLabel* LabelDate;
  RoundedShape* Shape2;
  QLabel* Label_Status;
  QLineEdit* TroxDONE;

  // Menus.
  QMenu* MenuFile;
  QAction* MenuFileOpen;
  QAction* MenuFileBar1;
  QAction* MenuFileExit;
  QMenu* MenuOptions;
  QMenu* MenuOptionsOutput;
  QAction* MenuOptionsHex;
  QAction* MenuOptionsDec;
  QAction* MenuOptionsOpc;
  QAction* MenuOptionsIns;
  QMenu* MenuLanguage;
  QAction* MenuLanguageEnglish;
  QAction* MenuLanguageItalian;
  QMenu* MenuInfo;
  QAction* MenuInfoAbout;

  // Window state.
  QString LastDrive;
  QString SelectedFileName;
  UiTexts Texts;

  // Handlers.
  void Form_Load();
  void Form_Keypress(int character_code);
  void START_Click();
  void Drive1_GotFocus();
  void Drive1_Change();
  void Dir1_Change();
  void File1_Click(const QString& file_name);
  void Estensione_click(int index);
  void MenuFileOpen_Click();
  void MenuFileExit_Click();
  void EXITTrox_Click();
  void CheckHex_Click();
  void CheckDec_Click();
  void CheckOpc_Click();
  void CheckIns_Click();
  void menuOptionsHex_Click();
  void MenuOptionsDec_Click();
  void MenuOptionsOpc_Click();
  void MenuOptionsIns_Click();
  void MenuLanguageEnglish_Click();
  void MenuLanguageItalian_Click();
  void About_Click();
  void MenuInfoAbout_Click();
  void Label4_Click();
  void Link_Click(int index);

  // Chooses the ROM as a click on it in the file list does: the lists move
  // to its folder where they can, and Label2 gets the folder as the folder
  // list names it, a separator and the file name.
  void SelectRom(const QString& path);

  // Shows the text in a message box as soon as the window stands, as a
  // message of the program's start.
  void TellOnceShown(const QString& text);

  // Runs look at the stop request; one that ends after it was made reports
  // runStopped rather than a box or DONE.
  void SetRunStop(RunStop* stop) { run_stop_ = stop; }

  // The addresses the contact links show and open.
  static QString ContactMailAddress();
  static QString ContactWebAddress();

 Q_SIGNALS:
  // A run ended on the stop request. message: the run's own words where it
  // stopped early; empty where it was over before it looked at the request.
  void runStopped(const QString& message, bool listing_written);

 protected:
  void showEvent(QShowEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateControls(QWidget* client);
  void CreateMenus();
  void ConnectHandlers();
  void SetTabOrder();
  void ShowMessage(const QString& text);
  // The contact links' command: the address to the desktop's opener, or a
  // message where there is none.
  void OpenContact(const QUrl& address);
  void EndProgram();
  // Shared by the four option pairs: the box handler and the item handler.
  static void ToggleMark(QAction* item);
  static void ChooseOptionItem(QAction* item, QCheckBox* box);
  void SwitchLanguage(Language language);
  // The run, told to look at the stop request where there is one.
  RunResult RunWatchingTheStopRequest(RunRequest& request);
  // Whether the run ended on the stop request; then runStopped says so.
  bool EndedOnStopRequest(const RunResult& result);
  QString PathInFolderList(const QString& file_name) const;

  std::unique_ptr<WindowServices> services_;
  QtTexts qt_texts_;
  // The folder the lists last showed on each drive, to go back to it.
  QHash<QString, QString> folder_on_drive_;
  RunStop* run_stop_ = nullptr;
  KeyPreview* key_preview_;
  bool changing_drive_ = false;
};

}  // namespace gbtrox::window
