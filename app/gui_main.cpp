// gbtrox: the window. Takes an optional ROM to start with, as a file manager
// passes it with "Open with".
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/gui_signals.h"
#include "base/run_status.h"
#include "base/version.h"
#include "run/run_files.h"
#include "window/deassembler.h"

namespace {

constexpr char kUsage[] = "Usage: gbtrox [ROM]";
constexpr char kHelp[] =
    "Open the GB Trox window, which lists a Game Boy or Game Boy Color ROM as Game Boy\n"
    "CPU (Sharp LR35902) assembly. ROM, if given, is the ROM the window starts with.\n"
    "The window needs a graphical session; gbtrox-cli does the same work without one.\n"
    "\n"
    "  -h, --help     print this help and exit\n"
    "      --version  print the version and exit\n"
    "Qt's own options (such as -platform NAME or -style NAME) go to Qt.\n"
    "\n"
    "Exit status:\n"
    "  0  the window was closed\n"
    "  1  the window could not start (no display, or Qt says why)\n"
    "  2  bad usage\n"
    "  128+N  signal N during a run, which stops after its whole lines\n"
    "\n"
    "Example:\n"
    "  gbtrox roms/tetris.gb\n"
    "\n"
    "The manual page gbtrox(1) says more.\n"
    "\n"
    "The source, and news of GB Trox: " GBTROX_CONTACT_WEB "\n"
    "Report bugs to: " GBTROX_CONTACT_MAIL "\n";

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// What Qt says while it looks for a display is held back: if it finds none,
// its several lines and its abort give way to one line of our own. Once the
// application stands, Qt's own handler takes over and gets what was held.
QtMessageHandler g_qt_handler = nullptr;
QList<std::pair<QtMsgType, QString>> g_held_messages;

// What Qt said when it found no display ("could not connect to display :0"),
// or, when it failed for another reason (a broken installation, say), an
// empty text: then its own words are shown.
QString NoDisplayReason() {
  for (const auto& held : g_held_messages) {
    // A platform asked for that is not there: no display would have helped.
    if (held.second.contains(QLatin1String("Could not find the Qt platform plugin"))) return {};
    if (held.second.contains(QLatin1String("could not connect to display")) ||
        held.second.contains(QLatin1String("Failed to create wl_display")))
      return held.second.trimmed();
  }
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0'))
    return QStringLiteral("no display is set");
  return {};
}

void HoldWhileStarting(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type != QtFatalMsg) {
    g_held_messages.append({type, message});
    return;
  }
  const QString reason = NoDisplayReason();
  if (!reason.isEmpty()) {
    std::fprintf(stderr,
                 "gbtrox: the window needs a graphical session (%s); gbtrox-cli works without "
                 "one\n",
                 reason.toLocal8Bit().constData());
  } else {
    for (const auto& held : g_held_messages)
      std::fprintf(stderr, "%s\n", held.second.toLocal8Bit().constData());
    std::fprintf(stderr, "gbtrox: %s\n", message.toLocal8Bit().constData());
  }
  std::fflush(stderr);
  std::_Exit(kExitFailed);
}

void StopHolding() {
  qInstallMessageHandler(g_qt_handler);
  const QMessageLogContext no_context;
  for (const auto& [type, message] : g_held_messages) qt_message_output(type, no_context, message);
  g_held_messages.clear();
}

// Qt's own command-line options, which QApplication takes, written with one
// dash or two: those that take the next argument as their value, and those
// that stand alone. Options of the form -name=value start with one of the
// names in kQtOptionsWithEquals.
constexpr const char* kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "geometry",
    "qwindowtitle", "title", "qwindowicon", "icon", "session", "display", "name", "style",
    "stylesheet", "qmljsdebugger"};
constexpr const char* kQtFlags[] = {"reverse", "testability", "sync", "widgetcount", "nograb",
                                    "dograb"};
constexpr const char* kQtOptionsWithEquals[] = {"style=", "stylesheet=", "qmljsdebugger="};

// The option's name without its dashes, or empty when it is none of Qt's.
std::string_view QtOptionName(std::string_view argument) {
  if (argument.starts_with("--")) argument.remove_prefix(2);
  else if (argument.starts_with("-")) argument.remove_prefix(1);
  else return {};
  return argument;
}

bool IsIn(std::string_view name, const auto& names) {
  for (const char* known : names) {
    if (name == known) return true;
  }
  return false;
}

bool StartsWithOneOf(std::string_view name, const auto& prefixes) {
  for (const char* prefix : prefixes) {
    if (name.starts_with(prefix)) return true;
  }
  return false;
}

// What the command line asks for, read before anything of Qt's runs, so
// that bad usage is told the same with a display or without one.
struct CommandLine {
  enum class Action { OpenWindow, Help, Version, BadUsage } action = Action::OpenWindow;
  std::string error;         // with BadUsage
  std::vector<char*> qt;     // the program's name and Qt's own options, for QApplication
  std::optional<std::string> rom;
};

CommandLine ReadCommandLine(int argc, char** argv) {
  CommandLine line;
  line.qt.push_back(argv[0]);
  std::vector<std::string> operands;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (options_end || argument == "-" || !argument.starts_with("-")) {
      operands.emplace_back(argument);
    } else if (argument == "--") {
      options_end = true;
    } else if (argument == "--help" || argument == "-h") {
      line.action = CommandLine::Action::Help;
      return line;
    } else if (argument == "--version") {
      line.action = CommandLine::Action::Version;
      return line;
    } else if (const std::string_view name = QtOptionName(argument); IsIn(name, kQtOptionsWithValue)) {
      if (i + 1 == argc) {
        line.action = CommandLine::Action::BadUsage;
        line.error = "option '" + std::string(argument) + "' needs a value";
        return line;
      }
      line.qt.push_back(argv[i]);
      line.qt.push_back(argv[++i]);
    } else if (IsIn(name, kQtFlags) || StartsWithOneOf(name, kQtOptionsWithEquals)) {
      line.qt.push_back(argv[i]);
    } else {
      line.action = CommandLine::Action::BadUsage;
      line.error = "unknown option '" + std::string(argument) + "'";
      return line;
    }
  }
  if (operands.size() > 1) {
    line.action = CommandLine::Action::BadUsage;
    line.error = "only one ROM can be given";
  } else if (operands.size() == 1) {
    line.rom = operands.front();
  }
  line.qt.push_back(nullptr);  // argv ends in a null pointer, as main's does
  return line;
}

// Why the ROM named on the command line cannot be listed, in the words a
// run would use, or an empty text. It is opened as a run opens it, without
// waiting on a FIFO, and read no further.
std::string CannotReadRom(const std::string& path) {
  gbtrox::RunRequest request;
  request.rom_path = path;
  try {
    gbtrox::OpenRom(request);
  } catch (const gbtrox::RunFailure& failure) {
    return failure.message;
  }
  return {};
}

// Prints the text on standard output; a text that cannot be written (a full
// disk, a closed pipe) is a failure, said on standard error.
int PrintToStandardOutput(const std::string& text, const char* what) {
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) == 0 && written) return 0;
  const int error = errno != 0 ? errno : EIO;
  std::fprintf(stderr, "gbtrox: cannot write %s to standard output: %s\n", what,
               std::strerror(error));
  return kExitFailed;
}

}  // namespace

int main(int argc, char** argv) {
  CommandLine line = ReadCommandLine(argc, argv);
  switch (line.action) {
    case CommandLine::Action::Help:
      return PrintToStandardOutput(std::string(kUsage) + "\n" + kHelp, "the help");
    case CommandLine::Action::Version:
      return PrintToStandardOutput(std::string("gbtrox ") + gbtrox::kVersion + "\n",
                                   "the version");
    case CommandLine::Action::BadUsage:
      std::fprintf(stderr, "gbtrox: %s\n%s\nTry 'gbtrox --help' for more.\n", line.error.c_str(),
                   kUsage);
      return kExitUsage;
    case CommandLine::Action::OpenWindow:
      break;
  }

  g_qt_handler = qInstallMessageHandler(HoldWhileStarting);
  // Qt sees its own options only; the ROM is never taken for one of them.
  int qt_argc = static_cast<int>(line.qt.size()) - 1;
  QApplication app(qt_argc, line.qt.data());
  StopHolding();
  QApplication::setApplicationName(QStringLiteral("GB Trox"));
  // Lets the desktop match the window with its entry, and so with its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.example.gbtrox"));

  gbtrox::window::Deassembler window;
  gbtrox::window::RunStop run_stop;
  window.SetRunStop(&run_stop);
  gbtrox::gui::InstallStopSignals(&run_stop);
  QObject::connect(&window, &gbtrox::window::Deassembler::runStopped,
                   [](const QString& message, bool listing_written) {
                     if (!message.isEmpty()) {
                       std::fprintf(stderr, "gbtrox: %s, on %s; %s\n",
                                    message.toLocal8Bit().constData(),
                                    gbtrox::gui::StopSignalName(),
                                    listing_written ? "it ends in whole lines" : "no listing written");
                     }
                     QCoreApplication::exit(128 + gbtrox::gui::StopSignal());
                   });
  if (line.rom && !line.rom->empty()) {
    if (const std::string problem = CannotReadRom(*line.rom); !problem.empty()) {
      // Said now, rather than at START: on standard error, and in a box once
      // the window stands. Nothing is chosen.
      std::fprintf(stderr, "gbtrox: %s\n", problem.c_str());
      window.TellOnceShown(QString::fromLocal8Bit(problem.data(), qsizetype(problem.size())));
    } else {
      // A full path, as the file list gives one: the listing's header names it.
      const QString rom = QString::fromLocal8Bit(line.rom->c_str());
      window.SelectRom(QDir::cleanPath(QFileInfo(rom).absoluteFilePath()));
    }
  }
  window.show();
  return QApplication::exec();
}
