#include "source/source_writer.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "cartridge/header_fields.h"
#include "cartridge/header_report.h"
#include "run/run.h"
#include "source/bank_address.h"
#include "source/jump_target.h"
#include "source/source_names.h"
#include "symbols/symbol_table.h"
#include "source/syntax_cb.h"
#include "source/syntax_primary.h"

namespace gbtrox {

namespace {

// A source for sdasgb of more than two banks puts each bank in an area of
// its own at the linker address sdldgb maps to the bank: bank n at n:4000,
// that is n * 10000h + 4000h.
constexpr std::int64_t kOneAreaLimit = 2 * kBankSize;
constexpr int kDataPerLine = 8;

std::string_view ReasonText(DataReason reason) {
  switch (reason) {
    case DataReason::Undefined: return "undefined opcode";
    case DataReason::CutByFileEnd: return "an instruction cut short by the end of the file";
    case DataReason::RunsOverBank: return "an instruction that would run over the bank's end";
    case DataReason::RunsIntoData: return "an instruction that would run into data";
    case DataReason::Marked: break;
  }
  return "data";
}

// Text for a comment: no line breaks or other control characters.
std::string CommentText(std::string_view text) {
  std::string clean(text);
  for (char& c : clean) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return clean;
}

// A file name as a shell command line takes it: quoted when it holds more
// than letters, digits and . _ / - +.
std::string ShellWord(std::string_view name) {
  const bool plain = !name.empty() && name.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789._/-+") == std::string_view::npos;
  if (plain) return std::string(name);
  std::string quoted = "'";
  for (const char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class ProgressSteps {
 public:
  ProgressSteps(std::int64_t rom_length, ProgressReceiver* progress)
      : step_(ProgressStepFor(rom_length)), progress_(progress) {}

  // The walk has reached the 1-based position.
  void Reached(std::int64_t position) {
    if (position >= threshold_) [[unlikely]] {
      threshold_ += step_;
      if (progress_ != nullptr) progress_->SetValue(count_);
      ++count_;
    }
  }

 private:
  std::int64_t step_;
  std::int64_t threshold_ = 0;
  int count_ = 0;
  ProgressReceiver* progress_;
};

class LabelFinder {
 public:
  explicit LabelFinder(CodeMap& map) : map_(map) {}
  void BankStart(std::uint32_t) {}
  void Data(std::int64_t, std::int64_t, DataReason) {}
  void Instruction(std::int64_t offset, const InstructionFields& fields) {
    map_.MarkInstructionStart(offset);
    if (!IsJump(fields.opcode)) return;
    const JumpTarget target = JumpTargetOf(offset, fields, map_.length());
    if (target.offset >= 0) map_.MarkJumpTarget(target.offset);
  }

 private:
  CodeMap& map_;
};

class Writer {
 public:
  Writer(std::span<const std::uint8_t> rom, const CodeMap& map, const LabelNames& names,
         const SourceOptions& options, ListingWriter& out, ProgressReceiver* progress)
      : rom_(rom),
        length_(static_cast<std::int64_t>(rom.size())),
        map_(map),
        names_(names),
        options_(options),
        dialect_(*options.dialect),
        areas_per_bank_(dialect_.kind == SourceSyntaxKind::Sdas && length_ > kOneAreaLimit),
        lines_(out),
        progress_(length_, progress) {}

  void Opening();
  void BankStart(std::uint32_t bank);
  void Instruction(std::int64_t offset, const InstructionFields& fields);
  void Data(std::int64_t first, std::int64_t end, DataReason reason);
  void Finish() { lines_.Finish(); }

 private:
  // Where bank n's labels stand, less its CPU addresses.
  std::int64_t BankShift(std::uint32_t bank) const {
    if (bank == 0) return 0;
    if (areas_per_bank_) return std::int64_t{bank} << 16;
    return gbtrox::BankStart(bank) - kSwitchedBankBase;
  }
  char* JumpOperand(char* out, std::int64_t offset, const InstructionFields& fields) const;
  char* NamedAddress(char* out, std::int64_t offset, const InstructionFields& fields) const;
  void FurtherLabels(std::int64_t offset);
  char* Operand(char* out, std::int64_t offset, const InstructionFields& fields) const;
  char* AddressComment(char* out, std::int64_t offset) const;
  void Stop(std::int64_t offset);
  void BankLengthCheck(std::uint32_t bank);
  // Ends the line that begins at start: the address comment, when asked
  // for, and a remark.
  void EndLine(char* start, char* line, std::int64_t offset, std::string_view remark);
  void DataLines(std::int64_t first, std::int64_t end, std::string_view comment);
  void HeaderData(std::int64_t first, std::int64_t end);

  std::span<const std::uint8_t> rom_;
  std::int64_t length_;
  const CodeMap& map_;
  const LabelNames& names_;
  const SourceOptions& options_;
  const Dialect& dialect_;
  bool areas_per_bank_;
  SourceLines lines_;
  ProgressSteps progress_;
};

void Writer::Opening() {
  const std::int64_t banks = (length_ + kBankSize - 1) / kBankSize;
  std::string text = "; Assembler source of the ROM \"" + CommentText(options_.rom_name) + "\", " +
                     std::to_string(length_) + " bytes in " + std::to_string(banks) +
                     (banks == 1 ? " bank" : " banks") + " of 16 KiB, for " +
                     (dialect_.kind == SourceSyntaxKind::Gas ? "GNU as (gbz80)" : "sdasgb") +
                     ".\n; Rebuild the ROM byte for byte with:\n";
  std::string_view commands = dialect_.rebuild_commands;
  while (!commands.empty()) {
    const std::size_t end = commands.find('\n');
    std::string line(commands.substr(0, end));
    if (const auto at = line.find("SOURCE"); at != std::string::npos) {
      line.replace(at, 6, CommentText(ShellWord(options_.source_name)));
    }
    if (const auto at = line.find("ROM "); at != std::string::npos && line.starts_with("cmp")) {
      line.replace(at, 3, CommentText(ShellWord(options_.rom_name)));
    }
    text += ";   " + line + "\n";
    commands.remove_prefix(end + 1);
  }
  text +=
      ";\n"
      "; Labels are named after their bank and CPU address: B01_4A2F is 4A2F in bank 01.\n"
      "; BANKnn is where the labels of bank nn stand less their CPU addresses, so a\n"
      "; jp or call names the CPU address of a label as Bnn_xxxx-BANKnn; a jr names\n"
      "; a label of its own bank plainly, one in bank 00 from a switched bank nn as\n"
      "; B00_xxxx-BANK00+BANKnn. Bytes that are no instruction are data, with the reason.\n";
  text += dialect_.kind == SourceSyntaxKind::Gas
              ? "; Each bank begins with its .org, so a bank that an edit makes longer than\n"
                "; 16 KiB stops the assembler (\"attempt to move .org backwards\").\n"
              : "; Each bank ends in a check of its length, so a bank that an edit makes longer\n"
                "; than 16 KiB stops the assembler on the line Bnn_is_longer_than_16_KiB.\n";
  if (dialect_.kind == SourceSyntaxKind::Gas) text += "\t.text\n";
  if (dialect_.kind == SourceSyntaxKind::Sdas && !areas_per_bank_) text += "\t.area\t_ROM (ABS)\n";
  lines_.Put(text);
  if (!options_.constants.empty()) lines_.Put(options_.constants);
}

void Writer::BankStart(std::uint32_t bank) {
  const std::int64_t first = gbtrox::BankStart(bank);
  const std::int64_t last = std::min(first + kBankSize, length_) - 1;
  const BankAddress low = BankAddressOf(first);
  const BankAddress high = BankAddressOf(last);
  char* line = lines_.Begin();
  lines_.End(line);
  line = lines_.Begin();
  line = Put(line, "; Bank ");
  line = WriteHex(bank, names_.bank_digits(), line);
  line = Put(line, ": file offset ");
  line = WriteHex(static_cast<std::uint64_t>(first), 6, line);
  *line++ = '-';
  line = WriteHex(static_cast<std::uint64_t>(last), 6, line);
  line = Put(line, ", CPU address ");
  line = WriteHex(low.address, 4, line);
  *line++ = '-';
  line = WriteHex(high.address, 4, line);
  if (bank != 0) line = Put(line, " when switched in");
  lines_.End(line);
  // sdasgb takes an .org back over bytes already placed without a word.
  if (bank != 0 && dialect_.kind == SourceSyntaxKind::Sdas) BankLengthCheck(bank - 1);
  if (areas_per_bank_) {
    line = Put(lines_.Begin(), "\t.area\t_BANK");
    line = WriteHex(bank, names_.bank_digits(), line);
    lines_.End(Put(line, " (ABS)"));
  }
  line = Put(lines_.Begin(), "\t.org\t");
  const std::int64_t origin = areas_per_bank_ ? BankShift(bank) + low.address : first;
  lines_.End(PutHex(line, static_cast<std::uint64_t>(origin), 4));
  // BANKnn: where the labels of bank nn stand less their CPU addresses. For
  // GNU as it is a place in the section, so that a label less it is a plain
  // number and the object needs no relocation.
  line = names_.WriteBankSymbol(bank, lines_.Begin());
  if (dialect_.kind == SourceSyntaxKind::Gas) {
    line = Put(line, bank == 0 ? " = ." : " = . - 0x4000");
  } else {
    line = Put(line, " = ");
    line = PutHex(line, static_cast<std::uint64_t>(BankShift(bank)), 4);
    lines_.End(line);
    // The bank's first byte, for the check of its length: no name of a
    // .sym file holds a "$".
    line = Put(names_.WriteBankSymbol(bank, lines_.Begin()), "$:");
  }
  lines_.End(line);
}

// Stops sdasgb when bank `bank` has grown past 16 KiB: an unknown word in
// a conditional that holds only then (sdasgb has no .error).
void Writer::BankLengthCheck(std::uint32_t bank) {
  char* line = Put(lines_.Begin(), "\t.ifgt\t. - ");
  line = names_.WriteBankSymbol(bank, line);
  lines_.End(Put(line, "$ - 0x4000"));
  line = Put(lines_.Begin(), "\tB");
  line = WriteHex(bank, names_.bank_digits(), line);
  line = Put(line, "_is_longer_than_16_KiB\t; an edit made bank ");
  line = WriteHex(bank, names_.bank_digits(), line);
  lines_.End(Put(line, " run into the next one"));
  lines_.End(Put(lines_.Begin(), "\t.endif"));
}

char* Writer::AddressComment(char* out, std::int64_t offset) const {
  const BankAddress where = BankAddressOf(offset);
  out = Put(out, "\t; ");
  out = WriteHex(where.bank, names_.bank_digits(), out);
  *out++ = ':';
  return WriteHex(where.address, 4, out);
}

char* Writer::JumpOperand(char* out, std::int64_t offset, const InstructionFields& fields) const {
  const bool relative = fields.form == OperandForm::Rel8;
  const JumpTarget target = JumpTargetOf(offset, fields, length_);
  if (target.offset >= 0 && map_.HasLabel(target.offset)) {
    const std::uint32_t from = BankOf(offset);
    const std::uint32_t to = BankOf(target.offset);
    // A jr within its bank names the label: the assembler counts the distance.
    if (relative && to == from) return names_.Write(target.offset, out);
    out = names_.WriteAddress(target.offset, out);
    if (relative) {
      // From a switched bank into bank 00: the place in this bank's
      // numbering that stands for that CPU address.
      *out++ = '+';
      out = names_.WriteBankSymbol(from, out);
    }
    return out;
  }
  if (options_.symbols != nullptr && target.offset >= 0) {
    // A name that is no label is a constant with the CPU address. A jr
    // reaches it from its own place: the assemblers take no constant as the
    // target of a relative jump, so it is .+(Name-here), here being the jr's
    // own CPU address.
    const std::string_view name = options_.symbols->NameAtRomOffset(target.offset);
    if (!name.empty()) {
      if (!relative) return Put(out, name);
      out = Put(Put(Put(out, ".+("), name), "-");
      return Put(PutHex(out, BankAddressOf(offset).address, 4), ")");
    }
  }
  if (options_.symbols != nullptr && !relative) {
    // A name of RAM or of a register: a constant, as ld (nnnn),a names it.
    const ResolvedAddress where = ResolveCpuAddress(offset, fields.operand, length_);
    if (where.kind == ResolvedAddress::Memory) {
      const std::string_view name = options_.symbols->NameFor(where);
      if (!name.empty()) return Put(out, name);
    }
  }
  if (!relative) return PutHex(out, fields.operand, 4);
  const int step = 2 + fields.displacement();  // from the jr's own first byte
  out = Put(out, step < 0 ? ".-" : ".+");
  return PutHex(out, static_cast<std::uint64_t>(step < 0 ? -step : step), 2);
}

char* Writer::Operand(char* out, std::int64_t offset, const InstructionFields& fields) const {
  const SourceSyntax& row = kPrimarySyntax[fields.opcode];
  switch (row.operand) {
    case SourceOperand::Imm8:
      out = Put(out, dialect_.immediate_prefix);
      return PutHex(out, fields.operand, 2);
    case SourceOperand::Imm16:
      out = Put(out, dialect_.immediate_prefix);
      return PutHex(out, fields.operand, 4);
    case SourceOperand::Address16:
      if (options_.symbols != nullptr) {
        if (char* named = NamedAddress(out, offset, fields)) return named;
      }
      return PutHex(out, fields.operand, 4);
    case SourceOperand::HighPage8:
      if (options_.symbols != nullptr) {
        const std::string_view name =
            options_.symbols->NameAtMemory(0xFF00 + (fields.operand & 0xFF));
        // The constant is the whole address; ldh takes its offset into FF00-FFFF.
        if (!name.empty()) return Put(Put(out, name), "-0xFF00");
      }
      return PutHex(out, fields.operand, 2);
    case SourceOperand::Offset8: {
      const int value = static_cast<std::int8_t>(fields.operand & 0xFF);
      out = Put(out, dialect_.immediate_prefix);
      if (value < 0) *out++ = '-';
      return PutHex(out, static_cast<std::uint64_t>(value < 0 ? -value : value), 2);
    }
    case SourceOperand::Jump16:
    case SourceOperand::Relative8:
      return JumpOperand(out, offset, fields);
    default:
      return out;
  }
}

// The name of a 16-bit memory operand, or nullptr when it has none: a label
// less its bank's BANKnn, or a constant.
char* Writer::NamedAddress(char* out, std::int64_t offset, const InstructionFields& fields) const {
  const ResolvedAddress where = ResolveCpuAddress(offset, fields.operand, length_);
  const std::string_view name = options_.symbols->NameFor(where);
  if (name.empty()) return nullptr;
  if (where.kind == ResolvedAddress::Rom && map_.HasLabel(where.value)) {
    out = names_.Write(where.value, out);
    *out++ = '-';
    return names_.WriteBankSymbol(BankOf(where.value), out);  // the label's CPU address
  }
  return Put(out, name);
}

// Names of the table beside the one a label has at the same offset.
void Writer::FurtherLabels(std::int64_t offset) {
  const std::vector<SymbolTable::Entry>& names = options_.symbols->FileNames();
  const std::vector<std::size_t>& by_offset = options_.symbols->ByRomOffset();
  auto at = std::lower_bound(by_offset.begin(), by_offset.end(), offset,
                             [&names](std::size_t index, std::int64_t value) {
                               return names[index].rom_offset < value;
                             });
  if (at == by_offset.end() || names[*at].rom_offset != offset) return;
  for (++at; at != by_offset.end() && names[*at].rom_offset == offset; ++at) {
    lines_.End(Put(Put(lines_.Begin(), names[*at].name), ":"));
  }
}

void Writer::Instruction(std::int64_t offset, const InstructionFields& fields) {
  progress_.Reached(offset + 1);
  if (map_.HasLabel(offset)) {
    char* line = names_.Write(offset, lines_.Begin());
    lines_.End(Put(line, ":"));
    if (options_.symbols != nullptr) FurtherLabels(offset);
  }
  const SourceSyntax& row = kPrimarySyntax[fields.opcode];
  if (row.operand == SourceOperand::Stop) {
    Stop(offset);
    return;
  }
  char* const start = lines_.Begin();
  char* line = start;
  *line++ = '\t';
  if (row.operand == SourceOperand::CbPage) {
    line = Put(line, kCbSyntax[fields.operand].view());
  } else {
    line = Put(line, row.before.view());
    line = Operand(line, offset, fields);
    line = Put(line, row.after.view());
  }
  EndLine(start, line, offset, {});
}

// stop is two bytes to the CPU. GNU as makes one of it, so the second byte
// follows as data; sdasgb makes 10 00 of it, so with any other second byte
// the pair is data.
void Writer::Stop(std::int64_t offset) {
  const std::uint8_t second = rom_[static_cast<std::size_t>(offset + 1)];
  char* const start = lines_.Begin();
  char* line = start;
  if (dialect_.stop_takes_two_bytes && second != 0x00) {
    line = PutHex(Put(line, "\t.db\t0x10,"), second, 2);
    EndLine(start, line, offset, "stop, with a second byte stop alone would not keep");
    return;
  }
  EndLine(start, Put(line, "\tstop"), offset, {});
  if (dialect_.stop_takes_two_bytes) return;
  char* const next = lines_.Begin();
  line = PutHex(Put(next, "\t.db\t"), second, 2);
  EndLine(next, line, offset + 1, "the byte after stop");
}

void Writer::EndLine(char* start, char* line, std::int64_t offset, std::string_view remark) {
  if (options_.address_comments) {
    line = AddressComment(line, offset);
    if (!remark.empty()) *line++ = ' ';
  } else if (!remark.empty()) {
    line = Put(line, "\t; ");
  }
  // A remark is cut rather than let the line outgrow its room.
  const auto used = static_cast<std::size_t>(line - start);
  lines_.End(Put(line, remark.substr(0, std::min(remark.size(), SourceLines::kRoom - 1 - used))));
}

void Writer::Data(std::int64_t first, std::int64_t end, DataReason reason) {
  progress_.Reached(first + 1);
  if (reason == DataReason::Marked && first < kHeaderEnd && end > kHeaderStart) {
    if (first < kHeaderStart) DataLines(first, kHeaderStart, "data");
    HeaderData(std::max(first, kHeaderStart), std::min(end, kHeaderEnd));
    if (end > kHeaderEnd) DataLines(kHeaderEnd, end, "data");
    return;
  }
  DataLines(first, end, ReasonText(reason));
}

void Writer::DataLines(std::int64_t first, std::int64_t end, std::string_view comment) {
  for (std::int64_t offset = first; offset < end;) {
    const std::int64_t stop = std::min(end, offset + kDataPerLine);
    char* const line_start = lines_.Begin();
    char* line = Put(line_start, "\t.db\t");
    for (std::int64_t at = offset; at < stop; ++at) {
      if (at != offset) *line++ = ',';
      line = PutHex(line, rom_[static_cast<std::size_t>(at)], 2);
    }
    EndLine(line_start, line, offset, offset == first ? comment : std::string_view{});
    offset = stop;
  }
}

void Writer::HeaderData(std::int64_t first, std::int64_t end) {
  const bool whole_header = length_ >= kHeaderEnd;
  for (std::int64_t offset = first; offset < end;) {
    const HeaderFieldPlace& place = HeaderFieldAt(offset);
    const std::int64_t stop = std::min<std::int64_t>(end, place.end);
    std::string comment = "cartridge header, " + std::string(place.name);
    if (whole_header && place.field != HeaderField::EntryPoint) {
      std::string value = CommentText(HeaderFieldValue(place.field, rom_));
      if (value.size() > 60) value.resize(60);
      comment += ": " + value;
    }
    DataLines(offset, stop, comment);
    offset = stop;
  }
}

}  // namespace

void MarkHeaderAsData(CodeMap& map) {
  map.MarkData(std::min(kHeaderStart, map.length()), std::min(kHeaderEnd, map.length()));
}

void FindLabels(std::span<const std::uint8_t> rom, CodeMap& map) {
  LabelFinder finder(map);
  WalkSource(rom, map, finder);
}

std::int64_t WriteSource(std::span<const std::uint8_t> rom, const CodeMap& map,
                         const LabelNames& names, const SourceOptions& options, ListingWriter& out,
                         ProgressReceiver* progress, const std::atomic<bool>* stop_requested) {
  Writer writer(rom, map, names, options, out, progress);
  writer.Opening();
  const std::int64_t reached = WalkSource(rom, map, writer, stop_requested);
  writer.Finish();
  return reached;
}

}  // namespace gbtrox
