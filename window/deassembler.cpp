#include "window/deassembler.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStorageInfo>
#include <algorithm>

#include "app/version.h"
#include "run/run.h"

namespace gbtrox::window {

namespace {

QFont ComicSans(double points, bool bold = false) {
  QFont font(QStringLiteral("Comic Sans MS"));
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

QFont SansSerif(bool underline = false) {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSizeF(8.25);
  font.setUnderline(underline);
  return font;
}

void SetTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    palette.setColor(group, QPalette::WindowText, colour);
    palette.setColor(group, QPalette::Text, colour);
  }
  widget->setPalette(palette);
}

template <class Widget>
Widget* Place(Widget* widget, const char* name, int left, int top, int width, int height) {
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(Px(left), Px(top), Px(width), Px(height));
  return widget;
}

QLabel* MakeLabel(QWidget* parent, const char* name, const char* text, int left, int top,
                  int width, int height, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop) {
  auto* label = Place(new QLabel(QString::fromUtf8(text), parent), name, left, top, width, height);
  label->setAlignment(alignment);
  return label;
}

QCheckBox* MakeOption(QWidget* parent, const char* name, const char* text, int top) {
  auto* box = Place(new QCheckBox(QString::fromUtf8(text), parent), name, 6000, top, 2655, 255);
  box->setLayoutDirection(Qt::RightToLeft);  // the box stands to the right of its caption
  box->setFont(ComicSans(8.25));
  box->setCheckState(Qt::Checked);
  return box;
}

QAction* MakeItem(QMenu* menu, const char* name, const char* text, bool checked) {
  QAction* item = menu->addAction(QString::fromUtf8(text));
  item->setObjectName(QLatin1String(name));
  item->setCheckable(true);
  item->setChecked(checked);
  return item;
}

// Qt flips the mark of a checkable item before it reports the choice; the
// handlers decide on the mark as the user saw it, so the flip is undone.
void UndoQtToggle(QAction* item) { item->setChecked(!item->isChecked()); }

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
    bar_->setValue(std::min(value, bar_->maximum()));  // small ROMs count past 100
    bar_->repaint();
  }

 private:
  QProgressBar* bar_;
};

}  // namespace

void InstallFontSubstitutes() {
  QFont::insertSubstitution(QStringLiteral("Comic Sans MS"), QStringLiteral("Comic Neue"));
  // A sans with the narrow metrics of the face the layout was drawn for,
  // then the system's own.
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                             {QStringLiteral("Liberation Sans"), QStringLiteral("Sans Serif")});
}

QString Deassembler::ContactMailAddress() { return QStringLiteral(GBTROX_CONTACT_MAIL); }
QString Deassembler::ContactWebAddress() { return QStringLiteral(GBTROX_CONTACT_WEB); }

Deassembler::Deassembler(std::unique_ptr<WindowServices> services)
    : services_(services ? std::move(services) : std::make_unique<WindowServices>()) {
  InstallFontSubstitutes();
  setObjectName(QStringLiteral("DEASSEMBLER"));
  setWindowTitle(QStringLiteral("GB Trox ") + QLatin1String(kVersion));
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

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame(QPoint(0, 0), size());
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
  OutFile->setFocus();
  qApp->installEventFilter(this);  // key preview
}

void Deassembler::CreateControls(QWidget* client) {
  // Outlines first, so they lie under what they frame.
  Shape1 = Place(new RoundedShape(client), "Shape1", 120, 2760, 4335, 615);
  Shape3 = Place(new RoundedShape(client), "Shape3", 5880, 1440, 2775, 2535);
  Shape2 = Place(new RoundedShape(client), "Shape2", 5880, 4080, 2775, 615);

  Dir1 = Place(new FolderList(client), "Dir1", 120, 120, 1935, 2130);
  Dir1->setFont(ComicSans(8.25));
  Drive1 = Place(new DriveList(client), "Drive1", 120, 2280, 1935, 345);
  Drive1->setFont(ComicSans(8.25));
  File1 = Place(new FileList(client), "File1", 2160, 120, 2295, 2115);
  File1->setFont(ComicSans(8.25));
  Estensione = Place(new QComboBox(client), "Estensione", 2160, 2280, 2295, 345);
  Estensione->setEditable(false);
  Estensione->setFont(ComicSans(8.25));
  Estensione->addItems({QStringLiteral("Game Boy (*.gb)"), QStringLiteral("Game Boy Color (*.gbc)"),
                        QStringLiteral("All Files (*.*)")});

  Label2 = MakeLabel(client, "Label2", kRomPromptEnglish, 240, 2880, 4095, 495);
  Label2->setWordWrap(true);
  Label2->setFont(ComicSans(8.25));
  SetTextColour(Label2, QColor(255, 0, 0));

  Label_Destination = MakeLabel(client, "Label_Destination",
                                "Insert destination File Name and Path (ex. Tetris.txt)", 120,
                                3480, 4335, 255);
  OutFile = Place(new QLineEdit(client), "OutFile", 120, 3720, 4335, 285);

  Label_Progress = MakeLabel(client, "Label_Progress", "DEASSEMBLING PROGRESS", 120, 4080, 5655,
                             255, Qt::AlignHCenter | Qt::AlignTop);
  Label_Progress->setFont(ComicSans(9));
  TroxProgress = Place(new QProgressBar(client), "TroxProgress", 120, 4320, 5655, 255);
  TroxProgress->setRange(0, 100);
  TroxProgress->reset();
  TroxProgress->setTextVisible(false);

  Label1 = MakeLabel(client, "Label1", "Come to visit our web site:", 120, 4680, 1935, 255);
  Link = Place(new ClickableLabel(ContactWebAddress(), client), "Link", 2160, 4680, 3165, 255);
  Label3 = MakeLabel(client, "Label3", "If you want to contact me:", 120, 4920, 1935, 255);
  Label4 = Place(new ClickableLabel(ContactMailAddress(), client), "Label4", 2160, 4920, 975, 255);
  for (ClickableLabel* link : {Link, Label4}) {
    link->setFont(SansSerif(true));
    SetTextColour(link, QColor(0, 0, 255));
    link->setCursor(PointingHandCursor());
    // The addresses are build settings: a longer one than the layout has
    // room for widens its label into the free space on its right.
    link->resize(std::max(link->width(), link->sizeHint().width()), link->height());
  }

  START = Place(new QPushButton(QStringLiteral("&START"), client), "START", 4560, 120, 1215, 1455);
  EXITTrox = Place(new QPushButton(QStringLiteral("&EXIT"), client), "EXITTrox", 4560, 1680, 1215,
                   1215);
  About = Place(new QPushButton(QStringLiteral("&ABOUT"), client), "About", 4560, 3000, 1215, 975);
  for (QPushButton* button : {START, EXITTrox, About}) button->setAutoDefault(false);

  Label5 = MakeLabel(client, "Label5", "OPTIONS", 6240, 0, 2055, 255,
                     Qt::AlignHCenter | Qt::AlignTop);
  Label5->setFont(ComicSans(9.75));
  CheckHex = MakeOption(client, "CheckHex", "Hex Offset", 360);
  CheckDec = MakeOption(client, "CheckDec", "Dec Offset", 600);
  CheckOpc = MakeOption(client, "CheckOpc", "Opcodes", 840);
  CheckIns = MakeOption(client, "CheckIns", "Instructions", 1080);

  Description = MakeLabel(client, "Description", kDescriptionText.english, 6000, 1560, 2535,
                          1935, Qt::AlignHCenter | Qt::AlignTop);
  Description->setWordWrap(true);
  LabelDate = MakeLabel(client, "LabelDate", kDateText.english, 6000, 3600, 2535, 255,
                        Qt::AlignHCenter | Qt::AlignTop);

  Label_Status = MakeLabel(client, "Label_Status", "STATUS", 5760, 4320, 1215, 255,
                           Qt::AlignHCenter | Qt::AlignTop);
  TroxDONE = Place(new QLineEdit(client), "TroxDONE", 7320, 4200, 1215, 405);
  TroxDONE->setReadOnly(true);
  TroxDONE->setEnabled(false);
  TroxDONE->setAlignment(Qt::AlignCenter);
  TroxDONE->setFont(ComicSans(12, true));
  SetTextColour(TroxDONE, QColor(0, 0, 255));

  for (QLabel* label : client->findChildren<QLabel*>()) label->setFocusPolicy(Qt::NoFocus);
  TroxProgress->setFocusPolicy(Qt::NoFocus);
}

void Deassembler::CreateMenus() {
  MenuFile = menuBar()->addMenu(QStringLiteral("&File"));
  MenuFile->setObjectName(QStringLiteral("MenuFile"));
  MenuFileOpen = MenuFile->addAction(QStringLiteral("&Open ROM"));
  MenuFileOpen->setObjectName(QStringLiteral("MenuFileOpen"));
  MenuFileBar1 = MenuFile->addSeparator();
  MenuFileBar1->setObjectName(QStringLiteral("MenuFileBar1"));
  MenuFileExit = MenuFile->addAction(QStringLiteral("&Exit"));
  MenuFileExit->setObjectName(QStringLiteral("MenuFileExit"));

  MenuOptions = menuBar()->addMenu(QStringLiteral("&Options"));
  MenuOptions->setObjectName(QStringLiteral("MenuOptions"));
  MenuOptionsOutput = MenuOptions->addMenu(QStringLiteral("&Output File"));
  MenuOptionsOutput->setObjectName(QStringLiteral("MenuOptionsOutput"));
  MenuOptionsHex = MakeItem(MenuOptionsOutput, "MenuOptionsHex", "&Hex Offset", true);
  MenuOptionsDec = MakeItem(MenuOptionsOutput, "MenuOptionsDec", "&Dec Offset", true);
  MenuOptionsOpc = MakeItem(MenuOptionsOutput, "MenuOptionsOpc", "&Opcodes", true);
  MenuOptionsIns = MakeItem(MenuOptionsOutput, "MenuOptionsIns", "&Instructions", true);
  MenuLanguage = MenuOptions->addMenu(QStringLiteral("&Language"));
  MenuLanguage->setObjectName(QStringLiteral("MenuLanguage"));
  MenuLanguageEnglish = MakeItem(MenuLanguage, "MenuLanguageEnglish", "&English", true);
  MenuLanguageItalian = MakeItem(MenuLanguage, "MenuLanguageItalian", "&Italian", false);

  MenuInfo = menuBar()->addMenu(QStringLiteral("?"));
  MenuInfo->setObjectName(QStringLiteral("MenuInfo"));
  MenuInfoAbout = MenuInfo->addAction(QStringLiteral("&About ..."));
  MenuInfoAbout->setObjectName(QStringLiteral("MenuInfoAbout"));
}

void Deassembler::ConnectHandlers() {
  connect(START, &QPushButton::clicked, this, [this] { START_Click(); });
  connect(EXITTrox, &QPushButton::clicked, this, [this] { EXITTrox_Click(); });
  connect(About, &QPushButton::clicked, this, [this] { About_Click(); });
  connect(Drive1, &DriveList::gotFocus, this, [this] { Drive1_GotFocus(); });
  connect(Drive1, &QComboBox::currentIndexChanged, this, [this] { Drive1_Change(); });
  connect(Dir1, &FolderList::pathChanged, this, [this] { Dir1_Change(); });
  connect(File1, &FileList::fileClicked, this, [this](const QString& name) { File1_Click(name); });
  connect(Estensione, &QComboBox::activated, this, [this](int index) { Estensione_click(index); });
  connect(MenuFileOpen, &QAction::triggered, this, [this] { MenuFileOpen_Click(); });
  connect(MenuFileExit, &QAction::triggered, this, [this] { MenuFileExit_Click(); });
  connect(MenuInfoAbout, &QAction::triggered, this, [this] { MenuInfoAbout_Click(); });
  connect(Label4, &ClickableLabel::clicked, this, [this] { Label4_Click(); });
  connect(Link, &ClickableLabel::clicked, this, [this] { Link_Click(0); });

  // A box's handler runs on every change of its value, also one the program makes.
  connect(CheckHex, &QCheckBox::stateChanged, this, [this] { CheckHex_Click(); });
  connect(CheckDec, &QCheckBox::stateChanged, this, [this] { CheckDec_Click(); });
  connect(CheckOpc, &QCheckBox::stateChanged, this, [this] { CheckOpc_Click(); });
  connect(CheckIns, &QCheckBox::stateChanged, this, [this] { CheckIns_Click(); });
  const std::pair<QAction*, void (Deassembler::*)()> items[] = {
      {MenuOptionsHex, &Deassembler::menuOptionsHex_Click},
      {MenuOptionsDec, &Deassembler::MenuOptionsDec_Click},
      {MenuOptionsOpc, &Deassembler::MenuOptionsOpc_Click},
      {MenuOptionsIns, &Deassembler::MenuOptionsIns_Click},
      {MenuLanguageEnglish, &Deassembler::MenuLanguageEnglish_Click},
      {MenuLanguageItalian, &Deassembler::MenuLanguageItalian_Click},
  };
  for (const auto& [item, handler] : items) {
    connect(item, &QAction::triggered, this, [this, item = item, handler = handler] {
      UndoQtToggle(item);
      (this->*handler)();
    });
  }
}

void Deassembler::SetTabOrder() {
  QWidget* const order[] = {OutFile,  START,    EXITTrox, About,  CheckHex, CheckDec,
                            CheckOpc, CheckIns, Dir1,     Drive1, File1,    Estensione};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

void Deassembler::Form_Load() {
  Estensione->setCurrentText(QStringLiteral("Game Boy (*.gb)"));
  Texts.AboutText = QString::fromUtf8(kAboutText.english);
  Texts.DoneText = QString::fromUtf8(kDoneText.english);
  LabelDate->setText(QString::fromUtf8(kStartupDateText));
  Texts.NoRomText = QString::fromUtf8(kNoRomText.english);
  Texts.NoOutputText = QString::fromUtf8(kNoOutputText.english);
  Texts.OpenFilter = QString::fromUtf8(kOpenFilter.english);
  Texts.OpenTitle = QString::fromUtf8(kOpenTitle.english);
  Texts.RomPromptEnglish = QString::fromUtf8(kRomPromptEnglish);
  Texts.RomPromptItalian = QString::fromUtf8(kRomPromptItalian);
}

void Deassembler::ShowMessage(const QString& text) {
  services_->ShowMessage(this, QString::fromUtf8(kApplicationTitle), text);
}

void Deassembler::EndProgram() { QCoreApplication::exit(0); }

void Deassembler::closeEvent(QCloseEvent* event) {
  event->accept();
  EndProgram();
}

bool Deassembler::InsideThisWindow(QObject* object) const {
  for (; object != nullptr; object = object->parent()) {
    if (object == this) return true;
  }
  return false;
}

bool Deassembler::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return false;
  // A key that the focused control does not take goes on to its parents,
  // and the filter would see it again: only its first delivery counts.
  QWidget* focus = QApplication::focusWidget();
  if (watched != (focus != nullptr ? static_cast<QObject*>(focus) : this)) return false;
  if (!InsideThisWindow(watched)) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  int code = 0;
  if (key->key() == Qt::Key_Escape) {
    code = 27;
  } else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
    code = 13;
  } else if (!key->text().isEmpty()) {
    code = key->text().at(0).unicode();
  }
  if (code == 0) return false;
  Form_Keypress(code);
  return code == 27;  // every key but Esc goes on to the focused control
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
  BarProgress progress(TroxProgress);
  const RunResult result = RunDisassembly(request, &progress);
  if (result.ok()) {
    TroxDONE->setText(Texts.DoneText);
  } else {
    ShowMessage(QString::fromLocal8Bit(result.message.data(),
                                       static_cast<qsizetype>(result.message.size())));
  }
  OutFile->setFocus();
}

void Deassembler::Drive1_GotFocus() {
  // The message box of a failed change takes the focus and gives it back;
  // that return must not make the failed drive the one to go back to.
  if (!changing_drive_) LastDrive = Drive1->drive();
}

void Deassembler::Drive1_Change() {
  const QString drive = Drive1->drive();
  const QString previous = LastDrive;
  const bool outermost = !changing_drive_;
  changing_drive_ = true;
  const QStorageInfo volume(drive);
  const bool ready = volume.isValid() && volume.isReady() && volume.rootPath() == drive &&
                     Dir1->setPath(drive);
  if (ready) {
    Dir1_Change();
  } else {
    ShowMessage(QString::fromUtf8(kDriveNotReadyText));
    Drive1->setDrive(previous);  // runs this handler again when it is a change
  }
  LastDrive = Drive1->drive();
  if (outermost) changing_drive_ = false;
}

void Deassembler::Dir1_Change() { File1->setFolder(Dir1->path()); }

void Deassembler::File1_Click(const QString& file_name) {
  Label2->setText(Dir1->path() + QLatin1Char('/') + file_name);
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
  if (!SelectedFileName.isEmpty()) Label2->setText(SelectedFileName);
}

void Deassembler::SelectRom(const QString& path) { Label2->setText(path); }

void Deassembler::MenuFileExit_Click() { EndProgram(); }
void Deassembler::EXITTrox_Click() { EndProgram(); }

void Deassembler::ToggleMark(QAction* item) { item->setChecked(!item->isChecked()); }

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
  for (const CaptionRow& row : kCaptionRows) {
    const QString text = InLanguage(row.text, language);
    QObject* control = findChild<QObject*>(QLatin1String(row.control));
    if (auto* menu = qobject_cast<QMenu*>(control)) {
      menu->setTitle(text);
    } else if (auto* item = qobject_cast<QAction*>(control)) {
      item->setText(text);
    } else if (auto* box = qobject_cast<QComboBox*>(control)) {
      box->setItemText(2, text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(control)) {
      label->setText(text);
    }
  }
  Texts.AboutText = InLanguage(kAboutText, language);
  Texts.DoneText = InLanguage(kDoneText, language);
  LabelDate->setText(InLanguage(kDateText, language));
  Texts.NoRomText = InLanguage(kNoRomText, language);
  Texts.NoOutputText = InLanguage(kNoOutputText, language);
  Texts.OpenFilter = InLanguage(kOpenFilter, language);
  Texts.OpenTitle = InLanguage(kOpenTitle, language);
  const QString& other_prompt =
      language == Language::English ? Texts.RomPromptItalian : Texts.RomPromptEnglish;
  if (Label2->text() == other_prompt) {
    Label2->setText(language == Language::English ? Texts.RomPromptEnglish
                                                  : Texts.RomPromptItalian);
  }
}

void Deassembler::About_Click() { ShowMessage(Texts.AboutText); }
void Deassembler::MenuInfoAbout_Click() { ShowMessage(Texts.AboutText); }

void Deassembler::Label4_Click() {
  services_->OpenAddress(QUrl(QStringLiteral("mailto:") + ContactMailAddress()));
}

void Deassembler::Link_Click(int /*index*/) { services_->OpenAddress(QUrl(ContactWebAddress())); }

}  // namespace gbtrox::window
