// Every text of the window that follows the language, English beside
// Italian, in the order in which a language switch sets them.
#pragma once

#include <QString>

namespace gbtrox::window {

struct Bilingual {
  const char* english;
  const char* italian;
};

enum class Language { English, Italian };

inline QString InLanguage(const Bilingual& text, Language language) {
  return QString::fromUtf8(language == Language::English ? text.english : text.italian);
}

// A caption that a switch rewrites: the control's object name and its texts.
// For Estensione the text is that of its third item.
struct CaptionRow {
  const char* control;
  Bilingual text;
};

// clang-format off
// The usage text, each language one line; it names the status word of its
// own language.
inline constexpr Bilingual kDescriptionText = {
    "Select the ROM you want to deassemble from the browsing list on the upper left, insert "
    "the Output deassembled filename in the under field, push START... look at the progress "
    "bar, when in the STATUS window will appear \"DONE\" the work is complete. THANX by "
    "VOLTESSA",
    "Scegli la ROM che vuoi disassemblare dalla lista in alto a sinistra, inserisci il nome "
    "del File di Destinazione nel campo sottostante, clicca su START... guarda la barra di "
    "progresso, quando nella finestra di STATO apparir\u00e0 \"FATTO\" il lavoro \u00e8 "
    "compiuto. GRAZIE da VOLTESSA"};

inline constexpr CaptionRow kCaptionRows[] = {
    {"MenuFileOpen",        {"&Open ROM",                  "&Apri ROM"}},
    {"MenuFileExit",        {"&Exit",                      "&Esci"}},
    {"MenuOptions",         {"&Options",                   "&Opzioni"}},
    {"MenuOptionsOutput",   {"&Output File",               "&File di Destinazione"}},
    {"MenuOptionsHex",      {"&Hex Offset",                "Indirizzo &Esadecimale"}},
    {"MenuOptionsDec",      {"&Dec Offset",                "Indirizzo &Decimale"}},
    {"MenuOptionsOpc",      {"&Opcodes",                   "&Codici Operativi"}},
    {"MenuOptionsIns",      {"&Instructions",              "&Istruzioni"}},
    {"MenuLanguage",        {"&Language",                  "&Lingua"}},
    {"MenuLanguageEnglish", {"&English",                   "I&nglese"}},
    {"MenuLanguageItalian", {"&Italian",                   "&Italiano"}},
    {"MenuInfoAbout",       {"&About ...",                 "&Informazioni su GB Trox ..."}},
    {"START",               {"&START",                     "&AVVIA"}},
    {"EXITTrox",            {"&EXIT",                      "&ESCI"}},
    {"About",               {"&ABOUT",                     "&INFO"}},
    {"Label_Destination",   {"Insert destination File Name and Path (ex. Tetris.txt)",
                             "Inserisci il nome del File di destionazione ed il percorso"}},
    {"Label_Progress",      {"DEASSEMBLING PROGRESS",      "PROGRESSO DISASSEMBLAMENTO"}},
    {"Label1",              {"Come to visit our web site:", "Visita il nostro sito web:"}},
    {"Label3",              {"If you want to contact me:", "Se vuoi contattarci scrivi a:"}},
    {"Label5",              {"OPTIONS",                    "OPZIONI"}},
    {"Label_Status",        {"STATUS",                     "STATO"}},
    {"Estensione",          {"All Files (*.*)",            "Tutti i File (*.*)"}},
    {"CheckHex",            {"Hex Offset",                 "Indirizzo Esadecimale"}},
    {"CheckDec",            {"Dec Offset",                 "Indirizzo Decimale"}},
    {"CheckOpc",            {"Opcodes",                    "Codici Operativi"}},
    {"CheckIns",            {"Instructions",               "Istruzioni"}},
    {"Description",         kDescriptionText},
};

// The date label: its text at creation and after a switch, and the one the
// start-up puts there until the first switch to Italian.
inline constexpr Bilingual kDateText     = {"Made in May 14, 2000", "Creato il 14 Maggio, 2000"};
inline constexpr char kStartupDateText[] = "Made in April 28, 2000";

// The texts other parts of the window read when they need them.
inline constexpr Bilingual kAboutText    = {"By VOLTESSA",          "Da VOLTESSA"};
inline constexpr Bilingual kDoneText     = {"DONE",                 "FATTO"};
inline constexpr Bilingual kNoRomText    = {"Select a ROM",         "Scegli una ROM"};
inline constexpr Bilingual kNoOutputText = {"Insert the output file name",
                                            "Inserisci il nome del file di Destinazione"};
inline constexpr Bilingual kOpenFilter   = {
    "Game Boy ROM (*.gb)|*.gb|Game Boy Color ROM (*.gbc)|*.gbc|All Files (*.*)|*.*",
    "Game Boy ROM (*.gb)|*.gb|Game Boy Color ROM (*.gbc)|*.gbc|Tutti i File (*.*)|*.*"};
inline constexpr Bilingual kOpenTitle    = {"Open ROM",             "Apri ROM"};
// clang-format on

// Texts that no language switch touches.
inline constexpr const char* kFileTypeItems[] = {"Game Boy (*.gb)", "Game Boy Color (*.gbc)"};
inline constexpr char kFileMenuCaption[] = "&File";
inline constexpr char kInfoMenuCaption[] = "?";

// Label2 shows one of these while no ROM is chosen.
inline constexpr char kRomPromptEnglish[] = "Select ROM to deassemble";
inline constexpr char kRomPromptItalian[] = "Scegli la ROM da disassemblare";

// Shown in one language only.
inline constexpr char kDriveNotReadyText[] = "Drive not ready";

struct UiTexts {
  QString AboutText;
  QString DoneText;
  QString NoRomText;
  QString NoOutputText;
  QString OpenFilter;
  QString OpenTitle;
  QString RomPromptEnglish;
  QString RomPromptItalian;
};

// A file pattern as Qt matches it: *.* means every file, with or without a
// dot, as users of the pattern expect; Qt's own *.* wants a dot.
QString ToQtWildcard(const QString& pattern);

// "Description (pattern)|pattern|..." as a Qt file dialog filter. The
// dialog is told to show the descriptions only, so the user reads exactly
// the given descriptions.
QString ToQtFileFilter(const QString& filter);

}  // namespace gbtrox::window
