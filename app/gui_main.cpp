// gbtrox: the window. Takes an optional ROM to start with, as a file manager
// passes it with "Open with".
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/version.h"
#include "window/deassembler.h"

namespace {

constexpr char kUsage[] = "Usage: gbtrox [ROM]";
constexpr char kHelp[] =
    "Opens the GB Trox window, which lists a Game Boy or Game Boy Color ROM as Game Boy\n"
    "CPU assembly. ROM, if given, is the ROM the window starts with.\n"
    "The window needs a graphical session; gbtrox-cli does the same work without one.\n"
    "\n"
    "Options:\n"
    "  -h,--help     print this help and exit\n"
    "  --version     print the version and exit\n"
    "Qt's own options (such as -platform) are accepted too.\n";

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

// --help and --version work before, and without, a display.
bool Asks(int argc, char** argv, const char* option, const char* short_option = nullptr) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) return false;
    if (std::strcmp(argv[i], option) == 0) return true;
    if (short_option != nullptr && std::strcmp(argv[i], short_option) == 0) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (Asks(argc, argv, "--help", "-h")) {
    std::printf("%s\n%s", kUsage, kHelp);
    return 0;
  }
  if (Asks(argc, argv, "--version")) {
    std::printf("gbtrox %s\n", gbtrox::kVersion);
    return 0;
  }

  g_qt_handler = qInstallMessageHandler(HoldWhileStarting);
  QApplication app(argc, argv);  // takes Qt's own options out of argv
  StopHolding();
  QApplication::setApplicationName(QStringLiteral("GB Trox"));
  // Lets the desktop match the window with its entry, and so with its icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.example.gbtrox"));

  // What is left: at most one ROM.
  QString rom;
  bool have_rom = false;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const QString argument = QString::fromLocal8Bit(argv[i]);
    if (!options_end && argument == QLatin1String("--")) {
      options_end = true;
    } else if (!options_end && argument.startsWith(QLatin1Char('-')) && argument.size() > 1) {
      std::fprintf(stderr, "gbtrox: unknown option '%s'\n%s\nTry 'gbtrox --help' for more.\n",
                   argv[i], kUsage);
      return kExitUsage;
    } else if (!have_rom) {
      rom = argument;
      have_rom = true;
    } else {
      std::fprintf(stderr, "gbtrox: only one ROM can be given\n%s\n", kUsage);
      return kExitUsage;
    }
  }

  gbtrox::window::Deassembler window;
  // A full path, as the file list gives one: the listing's header names it.
  if (have_rom && !rom.isEmpty()) window.SelectRom(QDir::cleanPath(QFileInfo(rom).absoluteFilePath()));
  window.show();
  return QApplication::exec();
}
