// The window's controls and menus as they are created, and their wiring to
// the handlers. Places come from the layout table, captions from the
// caption table.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "window/captions.h"
#include "window/deassembler.h"
#include "window/look.h"

namespace gbtrox::window {

namespace {

// The name does double duty: it picks the control's rectangle from the layout table and becomes
// the object name by which SetCaptions and FitCaptions find the control later.
template <class Widget>
Widget* Place(Widget* widget, const char* name) {
  widget->setObjectName(QLatin1String(name));
  widget->setGeometry(PlaceOf(name).InPixels());
  return widget;
}

QLabel* MakeLabel(QWidget* parent, const char* name,
                  Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop) {
  auto* label = Place(new QLabel(parent), name);
  label->setAlignment(alignment);
  return label;
}

QCheckBox* MakeOption(QWidget* parent, const char* name) {
  auto* box = Place(new QCheckBox(parent), name);
  box->setLayoutDirection(Qt::RightToLeft);  // the box stands to the right of its caption
  box->setFont(ComicSans(8.25));
  // Runs before ConnectHandlers, so no handler hears it. The start value has to agree with the
  // marks CreateMenus sets on the option items, because a box's handler flips the mark instead of
  // copying the box's state; a disagreement at the start would last through every later click on
  // the box.
  box->setCheckState(Qt::Checked);
  return box;
}

QMenu* MakeMenu(QMenu* menu, const char* name) {
  menu->setObjectName(QLatin1String(name));
  return menu;
}

QAction* MakeItem(QMenu* menu, const char* name) {
  QAction* item = menu->addAction(QString());
  item->setObjectName(QLatin1String(name));
  return item;
}

QAction* MakeMarkedItem(QMenu* menu, const char* name, bool checked) {
  QAction* item = MakeItem(menu, name);
  item->setCheckable(true);
  item->setChecked(checked);
  return item;
}

// Qt flips the mark of a checkable item before it reports the choice; the
// handlers decide on the mark as the user saw it, so the flip is undone.
void UndoQtToggle(QAction* item) { item->setChecked(!item->isChecked()); }

}  // namespace

void Deassembler::CreateControls(QWidget* client) {
  // Outlines first, so they lie under what they frame.
  Shape1 = Place(new RoundedShape(client), "Shape1");
  Shape3 = Place(new RoundedShape(client), "Shape3");
  Shape2 = Place(new RoundedShape(client), "Shape2");

  Dir1 = Place(new FolderList(client), "Dir1");
  Dir1->setFont(ComicSans(8.25));
  Drive1 = Place(new DriveList(client), "Drive1");
  Drive1->setFont(ComicSans(8.25));
  File1 = Place(new FileList(client), "File1");
  File1->setFont(ComicSans(8.25));
  Estensione = Place(new QComboBox(client), "Estensione");
  Estensione->setEditable(false);
  Estensione->setFont(ComicSans(8.25));
  // Estensione_click goes by index: 0 for *.gb, 1 for *.gbc, 2 for every file. The items must keep
  // that order, and the empty one must land at index 2, where SetCaptions writes its text.
  for (const char* item : kFileTypeItems) Estensione->addItem(QString::fromUtf8(item));
  Estensione->addItem(QString());  // every file; its text follows the language

  // This label's text is also the record of the chosen ROM: START_Click reads the path from it,
  // and either language's prompt standing there means that none is chosen.
  Label2 = Place(new PathLabel(QString::fromUtf8(kRomPromptEnglish), client), "Label2");
  Label2->setFont(ComicSans(8.25));
  SetTextColour(Label2, kRed);

  Label_Destination = MakeLabel(client, "Label_Destination");
  OutFile = Place(new QLineEdit(client), "OutFile");

  Label_Progress = MakeLabel(client, "Label_Progress", Qt::AlignHCenter | Qt::AlignTop);
  Label_Progress->setFont(ComicSans(9));
  TroxProgress = Place(new QProgressBar(client), "TroxProgress");
  TroxProgress->setRange(0, 100);
  TroxProgress->reset();
  TroxProgress->setTextVisible(false);

  Label1 = MakeLabel(client, "Label1");
  Link = Place(new ClickableLabel(ContactWebAddress(), client), "Link");
  Label3 = MakeLabel(client, "Label3");
  Label4 = Place(new ClickableLabel(ContactMailAddress(), client), "Label4");
  for (ClickableLabel* link : {Link, Label4}) {
    link->setFont(SansSerif(true));
    SetTextColour(link, kBlue);
    link->setCursor(PointingHandCursor());
  }

  START = Place(new QPushButton(client), "START");
  EXITTrox = Place(new QPushButton(client), "EXITTrox");
  About = Place(new QPushButton(client), "About");
  // A focused push button with autoDefault on clicks itself on Enter. Enter already starts a run
  // through Form_Keypress and then goes on to the focused control, so with About focused one key
  // press would do both.
  for (QPushButton* button : {START, EXITTrox, About}) button->setAutoDefault(false);

  Label5 = MakeLabel(client, "Label5", Qt::AlignHCenter | Qt::AlignTop);
  Label5->setFont(ComicSans(9.75));
  CheckHex = MakeOption(client, "CheckHex");
  CheckDec = MakeOption(client, "CheckDec");
  CheckOpc = MakeOption(client, "CheckOpc");
  CheckIns = MakeOption(client, "CheckIns");

  Description = MakeLabel(client, "Description", Qt::AlignHCenter | Qt::AlignTop);
  // Wrapping also decides how FitCaption treats the label: it keeps its width, and only the face
  // shrinks until the lines fit the height.
  Description->setWordWrap(true);
  LabelDate = MakeLabel(client, "LabelDate", Qt::AlignHCenter | Qt::AlignTop);
  LabelDate->setText(QString::fromUtf8(kDateText.english));

  Label_Status = MakeLabel(client, "Label_Status", Qt::AlignHCenter | Qt::AlignTop);
  TroxDONE = Place(new QLineEdit(client), "TroxDONE");
  TroxDONE->setReadOnly(true);
  TroxDONE->setEnabled(false);
  TroxDONE->setAlignment(Qt::AlignCenter);
  TroxDONE->setFont(ComicSans(12, true));
  SetTextColour(TroxDONE, kBlue);

  // Has to stand after the last label is made, as findChildren sees only what exists. It searches
  // all levels, so labels nested in other controls are covered too.
  for (QLabel* label : client->findChildren<QLabel*>()) label->setFocusPolicy(Qt::NoFocus);
  TroxProgress->setFocusPolicy(Qt::NoFocus);
}

void Deassembler::CreateMenus() {
  MenuFile = MakeMenu(menuBar()->addMenu(QString::fromUtf8(kFileMenuCaption)), "MenuFile");
  MenuFileOpen = MakeItem(MenuFile, "MenuFileOpen");
  MenuFileBar1 = MenuFile->addSeparator();
  MenuFileBar1->setObjectName(QStringLiteral("MenuFileBar1"));
  MenuFileExit = MakeItem(MenuFile, "MenuFileExit");

  MenuOptions = MakeMenu(menuBar()->addMenu(QString()), "MenuOptions");
  MenuOptionsOutput = MakeMenu(MenuOptions->addMenu(QString()), "MenuOptionsOutput");
  MenuOptionsHex = MakeMarkedItem(MenuOptionsOutput, "MenuOptionsHex", true);
  MenuOptionsDec = MakeMarkedItem(MenuOptionsOutput, "MenuOptionsDec", true);
  MenuOptionsOpc = MakeMarkedItem(MenuOptionsOutput, "MenuOptionsOpc", true);
  MenuOptionsIns = MakeMarkedItem(MenuOptionsOutput, "MenuOptionsIns", true);
  MenuLanguage = MakeMenu(MenuOptions->addMenu(QString()), "MenuLanguage");
  // English starts marked to match the English texts set by the constructor and Form_Load; the two
  // language handlers then keep one of the pair marked.
  MenuLanguageEnglish = MakeMarkedItem(MenuLanguage, "MenuLanguageEnglish", true);
  MenuLanguageItalian = MakeMarkedItem(MenuLanguage, "MenuLanguageItalian", false);

  MenuInfo = MakeMenu(menuBar()->addMenu(QString::fromUtf8(kInfoMenuCaption)), "MenuInfo");
  MenuInfoAbout = MakeItem(MenuInfo, "MenuInfoAbout");
}

// Needs the controls and menu items to exist, and comes after the boxes got their first state, so
// that setting them up calls no handler. Passing this as the context ends each connection with the
// window.
void Deassembler::ConnectHandlers() {
  connect(START, &QPushButton::clicked, this, [this] { START_Click(); });
  connect(EXITTrox, &QPushButton::clicked, this, [this] { EXITTrox_Click(); });
  connect(About, &QPushButton::clicked, this, [this] { About_Click(); });
  connect(Drive1, &DriveList::gotFocus, this, [this] { Drive1_GotFocus(); });
  // Sent on a change made by the program as well as by the user; Drive1_Change relies on that when
  // it goes back to the previous drive.
  connect(Drive1, &QComboBox::currentIndexChanged, this, [this] { Drive1_Change(); });
  connect(Dir1, &FolderList::pathChanged, this, [this] { Dir1_Change(); });
  connect(File1, &FileList::fileClicked, this, [this](const QString& name) { File1_Click(name); });
  // activated reports only the user's choice, so setCurrentText in Form_Load does not run the
  // handler.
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
    // Both pointers are copied into the lambda, as the table is gone when the signal comes. With
    // Hex marked, a click makes Qt clear the mark, the undo sets it again, and the handler sees it
    // set and turns the option off. setChecked does not send triggered, so the undo cannot start
    // the handler again.
    connect(item, &QAction::triggered, this, [this, item = item, handler = handler] {
      UndoQtToggle(item);
      (this->*handler)();
    });
  }
}

void Deassembler::SetTabOrder() {
  QWidget* const order[] = {OutFile,  START,    EXITTrox, About,  CheckHex, CheckDec,
                            CheckOpc, CheckIns, Dir1,     Drive1, File1,    Estensione};
  // setTabOrder links one pair at a time, so the pairs must run from front to back. The 12
  // controls give 11 links, the last from File1 to Estensione.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

}  // namespace gbtrox::window
