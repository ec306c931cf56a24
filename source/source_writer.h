// Assembler source that rebuilds the ROM byte for byte: labels at the jump
// targets, instructions in the assembler's notation, data for every byte
// that is no instruction, and comments that say what the bytes are.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/byte_bits.h"
#include "base/output_writer.h"
#include "base/progress.h"
#include "cartridge/header_report.h"
#include "source/dialect.h"
#include "source/label_map.h"
#include "source/label_names.h"
#include "walk/rom_windows.h"
#include "walk/traced_places.h"

namespace gbtrox {

class SymbolTable;

struct SourceOptions {
  const Dialect* dialect = &kGasDialect;
  std::string rom_name;     // as the opening comment names the ROM
  std::string source_name;  // as the rebuild commands name the source
  bool address_comments = false;  // each line ends in its bank:address
  // Names of a .sym file and of the hardware registers: labels where the
  // table's names stand at instructions (NameSourceLabels gives them),
  // constants for the others, and names in the operands that use them.
  const SymbolTable* symbols = nullptr;
  // Not empty: the source is split into files in this folder, the main one
  // (the opening and a line that includes each bank's file) and one per
  // bank, each the writer's next target in turn.
  std::string split_folder;
};

// The files of a source split into a folder, by paths from the folder the
// run works in: the main file, and the file of each bank.
std::string SplitMainPath(std::string_view folder, const Dialect& dialect);
std::string SplitBankPath(std::string_view folder, const Dialect& dialect, std::uint32_t bank,
                          std::int64_t rom_length);

// Why the main file of a split source cannot name the files in this folder
// (an assembler's string cannot hold some characters), or nullptr.
const char* WhySplitFolderCannotBeNamed(std::string_view folder);

// The source of one ROM, in two passes of the walk over its windows: the
// label pass, which finds every instruction start and jump target and
// reads the cartridge header, and then the source itself.
class SourceOutput {
 public:
  // The ROM's windows, the trace's code bits (nullptr: every byte but the
  // header is code) and places, and the options outlive the output.
  SourceOutput(const SourceOptions& options, FileWindows& windows, const ByteBits* code,
               const TracedPlaces* places = nullptr);
  ~SourceOutput();

  // The label pass, and the writers of the banks: everything the source
  // needs is read and had before its file is emptied.
  void Prepare();

  // Writes the source (after Prepare), its banks on several threads at
  // once. Once *stop turns true it ends at the start of the next bank;
  // returns the offset reached, the ROM's length when the source is whole.
  std::int64_t Write(OutputWriter& out, ProgressReceiver* progress,
                     const std::atomic<bool>* stop);

  // The labels the source defines (after Prepare).
  const LabelMap& labels() const { return labels_; }
  // The jump targets of the labels of its written .sym: the source's, and
  // in code copied to RAM that the source does not assemble at its RAM
  // address, where jumps reach it there (with labels().starts()).
  ByteBits SymTargets() const;

 private:
  const SourceOptions& options_;
  FileWindows& windows_;
  const ByteBits* code_;
  const TracedPlaces* places_;
  LabelMap labels_;
  std::vector<std::int64_t> ram_only_targets_;  // sorted
  LabelNames names_;
  CartridgeHeader header_;
  // The constants of the names that are no label: many names make a long
  // text, made before the output is emptied.
  std::string constants_;
  struct BankWriters;
  void PrepareBankWriters();
  std::unique_ptr<BankWriters> bank_writers_;
};

}  // namespace gbtrox
