#include "app/cli_help.h"

#include "source/dialect.h"

namespace gbtrox::cli {

namespace {

// The forms of the command after "gbtrox-cli ", in the order the usage
// shows them; SYNTAX stands for the --syntax choices.
constexpr std::string_view kForms[] = {
    "[OPTION]... ROM LISTING",
    "[OPTION]... --syntax=SYNTAX ROM SOURCE",
    "[OPTION]... --syntax=SYNTAX --split=DIR ROM",
    "[OPTION]... --output-dir=DIR ROM...",
    "--header ROM",
};

// The help after the usage lines; the line SYNTAX OPTION stands for the
// lines of --syntax, which name every dialect. Options stand where GNU
// tools put them: a short name at column 2, a long one at 6, the text at 26.
constexpr std::string_view kBody = R"(List a Game Boy or Game Boy Color ROM as Game Boy CPU (Sharp LR35902)
assembly, one line per instruction, walking the ROM linearly from its first
byte to its last. The ROM is only ever read; the LISTING is created, or
emptied, only once the run can really start. A ROM of - is standard input,
a LISTING of - standard output.

The columns of the listing:
      --no-hex            leave out the hexadecimal offset column
      --no-dec            leave out the decimal offset column
      --no-opcodes        leave out the column of the instruction's bytes
      --no-instructions   leave out the instruction column
      --bank-address      addresses as bank:address, and jump targets as the
                            CPU address they reach

What is written instead of the linear listing:
SYNTAX OPTION
      --split=DIR         with --syntax, write the source into DIR (which
                            must exist): main.EXT, which includes a file per
                            bank, bank_NN.EXT
      --trace             decode only what the program can reach from its
                            entry points, the rest as data; warnings and a
                            summary on standard error
      --header            print the cartridge header of ROM, a field a line,
                            and write no listing

Names (.sym files, "BB:AAAA Name" a line):
      --sym=FILE          read names from FILE (- for standard input): label
                            lines, and names in the operands that use them
      --hw-names          name the hardware registers (LCDC, LY, ...) in
                            operands
      --write-sym=FILE    write the names read and the labels made to the
                            .sym FILE (- for standard output)

Many ROMs:
      --output-dir=DIR    list every ROM operand into DIR/NAME.txt (NAME.s
                            with --syntax), NAME being the ROM's file name
                            without its last extension
  -j, --jobs=N            with --output-dir, list N ROMs at once, 1 to 1024
                            (default: one per processor)

Other options:
  -q, --quiet             no progress bar, and no warnings or summary of
                            --trace; the bar is only ever drawn while
                            standard error is a terminal
  -h, --help              print this help and exit
      --version           print the version and exit

Exit status:
  0        the listing is complete; with --output-dir, every ROM was listed
  1        the run failed, and standard error says why; with --output-dir,
             a ROM was not listed
  2        bad usage
  128+N    stopped by signal N (SIGHUP 129, SIGINT 130, SIGTERM 143): the
             listing ends in whole lines, and standard error says where

Examples:
  gbtrox-cli --quiet tetris.gb tetris.txt
  gbtrox-cli --no-hex --no-opcodes tetris.gb - | grep call
  gbtrox-cli --syntax=gas --trace game.gb game.s
  gbtrox-cli --output-dir=listings -j 4 roms/*.gb

The manual page gbtrox-cli(1) says more.
)";

constexpr std::size_t kTextColumn = 26;
constexpr std::string_view kMoreText = "                            ";

std::string Replaced(std::string text, std::string_view placeholder, std::string_view value) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

// --syntax with its choices, its text beside it (or below it, where the
// choices leave no room) and a line per dialect: "gas: GNU as in gbz80 mode".
std::string SyntaxOptionLines() {
  std::string lines = "      --syntax=" + SyntaxChoices();
  lines += lines.size() + 2 <= kTextColumn ? std::string(kTextColumn - lines.size(), ' ')
                                           : "\n" + std::string(kTextColumn, ' ');
  lines += "write assembler source that rebuilds the ROM byte\n";
  lines += kMoreText;
  lines += "for byte instead of the listing, for\n";
  for (const Dialect* dialect : kDialects) {
    lines += kMoreText;
    lines += "  ";
    lines += dialect->name;
    lines += ": ";
    lines += dialect->assemblers;
    lines += '\n';
  }
  return lines;
}

}  // namespace

std::string SyntaxChoices() {
  std::string choices;
  for (const Dialect* dialect : kDialects) {
    if (!choices.empty()) choices += '|';
    choices += dialect->name;
  }
  return choices;
}

std::string UsageLines(std::string_view program) {
  std::string lines;
  for (const std::string_view form : kForms) {
    lines += lines.empty() ? "Usage: " : "\n  or:  ";
    lines += program;
    lines += ' ';
    lines += form;
  }
  return Replaced(lines, "SYNTAX", SyntaxChoices());
}

std::string HelpText() {
  const std::string body = Replaced(std::string(kBody), "SYNTAX OPTION\n", SyntaxOptionLines());
  return UsageLines("gbtrox-cli") + "\n" + body +
         "\nThe source, and news of GB Trox: " GBTROX_CONTACT_WEB
         "\nReport bugs to: " GBTROX_CONTACT_MAIL "\n";
}

}  // namespace gbtrox::cli
