#include "source/source_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <memory>
#include <optional>
#include <thread>
#include <vector>
#include <bit>

#include "base/parts_in_order.h"
#include "base/path_text.h"
#include "base/sized_thread.h"
#include "cartridge/header_fields.h"
#include "decoder/bank_address.h"
#include "decoder/decoder.h"
#include "decoder/jump_target.h"
#include "source/source_lines.h"
#include "source/source_names.h"
#include "symbols/symbol_table.h"
#include "walk/rom_walk.h"

namespace gbtrox {

namespace {

constexpr int kDataPerLine = 8;

std::string_view ReasonText(DataReason reason) {
  switch (reason) {
    case DataReason::Undefined: return "undefined opcode";
    case DataReason::CutByFileEnd: return "an instruction cut short by the end of the file";
    case DataReason::RunsOverBank: return "an instruction that would run over the bank's end";
    case DataReason::RunsIntoData: return "an instruction that would run into data";
    case DataReason::AfterCall: return "inline data, read by the routine called";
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

// The cartridge header as a source sees it: data from 0104, after the
// entry's nop and jp, which are code, so that an edit that moves the jp's
// target keeps the jump right.
constexpr std::int64_t kSourceHeaderFirst = kHeaderStart + 4;

// Walks the ROM as a source sees it: the cartridge header 0104-014F (as
// far as the ROM reaches) is data whatever it holds, and with a trace so is
// every byte no path reaches.
template <class Writer, class Labels>
std::int64_t WalkForSource(FileWindows& windows, const ByteBits* code, const TracedPlaces* places,
                           Labels& labels, Writer& writer, ProgressReceiver* progress,
                           const std::atomic<bool>* stop, WalkRange range) {
  const std::int64_t length = windows.length();
  const std::int64_t header_first = std::min(kSourceHeaderFirst, length);
  const std::int64_t header_end = std::min(kHeaderEnd, length);
  if (code == nullptr) {
    const CodeOutside map(header_first, header_end, std::min(kHeaderStart, length));
    return WalkRom<kSourceWalk>(windows, map, labels, writer, progress, stop, range);
  }
  if (places != nullptr && !places->empty()) {
    const TracedCode map(*code, *places, header_first, header_end);
    return WalkRom<kSourceWalk>(windows, map, labels, writer, progress, stop, range);
  }
  const CodeWhereSet map(*code, header_first, header_end);
  return WalkRom<kSourceWalk>(windows, map, labels, writer, progress, stop, range);
}

// The label pass over parts of the ROM, one window at a time: every
// instruction start, and where each instruction's label stands
// (LabelTargetOf). A jump reaches its own bank or bank 00, so the targets
// outside the window walked (bank 00's, and the rst vectors) are kept
// apart, for them to be joined with the others' once every part is walked.
// With in_ram, the code copied to RAM that runs there as one block: jumps
// to it are labels there too, of the source where it assembles the block
// at its RAM address (assembled_in_ram), else of the written .sym only,
// kept apart (RamOnlyTargets). The words of a jump table lead to labels.
class LabelFinder {
 public:
  LabelFinder(LabelMap& map, const TracedPlaces* in_ram, bool assembled_in_ram)
      : map_(map),
        bank0_targets_(kBankSize),
        in_ram_(in_ram),
        assembled_in_ram_(assembled_in_ram) {}

  // The part walked next, whose bits of the map are this finder's alone.
  void WalkPart(const WalkRange& part) { part_ = part; }

  void BankStart(std::uint32_t) {}
  void Label(const LabelRecord&, std::int64_t) {}
  void Instruction(const InstructionRecord& instruction) {
    map_.MarkInstructionStart(instruction.offset());
    if (instruction.record().Operand == OperandKind::Vector) {
      const LabelTarget target = LabelTargetOf(instruction, map_.length());
      if (target.offset >= 0) vectors_ |= std::uint64_t{1} << target.offset;
      return;
    }
    if (!IsJump(instruction.opcode)) return;
    const JumpLabel label = JumpLabelOf(instruction, instruction.Fields(), in_ram_, map_.length());
    if (label.in_ram && !assembled_in_ram_) {
      ram_only_targets_.push_back(label.offset);
    } else {
      Mark(label.offset);
    }
  }
  void Data(const DataRecord& data) {
    if (data.form != DataForm::Words) return;
    const ResolvedAddress target = ResolveCpuAddress(
        data.first, static_cast<std::uint32_t>(data.bytes[0] | data.bytes[1] << 8), map_.length());
    if (target.kind == ResolvedAddress::Rom) Mark(target.value);
  }
  void WindowEnd() {}

  // Puts the targets in other parts (bank 00's) into the map; once every
  // part is walked.
  void JoinOtherPartsTargets() const {
    const std::int64_t end = bank0_targets_.size();
    for (std::int64_t at = bank0_targets_.FindSet(0, end); at < end;
         at = bank0_targets_.FindSet(at + 1, end)) {
      map_.MarkJumpTarget(at);
    }
    for (const std::int64_t offset : other_part_targets_) map_.MarkJumpTarget(offset);
    // A vector an rst reaches gets its label line too, so that the .sym an
    // assembler writes for the source names what the written .sym names.
    for (std::uint64_t rest = vectors_; rest != 0; rest &= rest - 1) {
      map_.MarkJumpTarget(std::countr_zero(rest));
    }
    map_.MarkVectorTargets(vectors_);
  }

  // The targets in code run in RAM that the source does not assemble there.
  const std::vector<std::int64_t>& RamOnlyTargets() const { return ram_only_targets_; }

 private:
  // A target in another part waits until every part is walked: its bits
  // lie in words another thread may write. Those are bank 00's, and,
  // rarely, code copied to RAM from another bank or a jump table's word
  // into it.
  void Mark(std::int64_t offset) {
    if (offset < 0 || offset >= map_.length()) return;
    if (offset >= part_.first && offset < part_.end) {
      map_.MarkJumpTarget(offset);
    } else if (offset < bank0_targets_.size()) {
      bank0_targets_.Set(offset);
    } else {
      other_part_targets_.push_back(offset);
    }
  }

  LabelMap& map_;
  WalkRange part_{0, 0};
  ByteBits bank0_targets_;
  const TracedPlaces* in_ram_;
  bool assembled_in_ram_;
  std::uint64_t vectors_ = 0;
  std::vector<std::int64_t> ram_only_targets_;
  std::vector<std::int64_t> other_part_targets_;
};

// The label pass and the reading of the header (its own bytes, and the
// global checksum's sum over the whole ROM), done at once on up to
// kLabelPassThreads threads: every bank begins afresh, so the windows of a
// ROM are independent, and the instruction starts of each lie in words of
// bits of its own. Each thread takes the next window not yet taken, so
// that one that starts late or runs slowly on a busy machine holds up the
// others no longer than one window takes.
constexpr unsigned kLabelPassThreads = 8;

// The labels of code run in RAM that the source does not assemble there
// (assembled_in_ram false) go to ram_only_targets, sorted, each once.
void FindLabels(FileWindows& windows, const ByteBits* code, const TracedPlaces* places,
                bool assembled_in_ram, LabelMap& map, std::vector<std::int64_t>& ram_only_targets,
                CartridgeHeader& header) {
  const std::int64_t length = windows.length();
  const std::int64_t windows_count = (length + kWindowSize - 1) / kWindowSize;
  const unsigned threads = std::min<unsigned>(
      {kLabelPassThreads, std::max(1u, std::thread::hardware_concurrency()),
       static_cast<unsigned>(std::max<std::int64_t>(1, windows_count / 4))});
  std::vector<LabelFinder> finders;
  for (unsigned i = 0; i < threads; ++i) finders.emplace_back(map, places, assembled_in_ram);
  std::vector<CartridgeHeader> headers(threads);
  std::vector<std::exception_ptr> failures(threads);
  std::atomic<std::int64_t> next_window{0};
  const bool whole_header = length >= kHeaderEnd;
  const auto walk_windows = [&](std::size_t i, FileWindows& part_windows) {
    try {
      for (std::int64_t window = next_window.fetch_add(1, std::memory_order_relaxed);
           window < windows_count; window = next_window.fetch_add(1, std::memory_order_relaxed)) {
        const std::int64_t first = window * kWindowSize;
        const WalkRange part{first, std::min(length, first + kWindowSize)};
        NoLabels none;
        finders[i].WalkPart(part);
        WalkForSource(part_windows, code, places, none, finders[i], nullptr, nullptr, part);
        if (whole_header) {
          const RomWindow bytes = part_windows.At(first);  // the one just walked: no read
          headers[i].Read(first, {bytes.bytes, static_cast<std::size_t>(part.end - first)});
        }
      }
    } catch (...) {
      failures[i] = std::current_exception();
      next_window.store(windows_count, std::memory_order_relaxed);  // the others stop too
    }
  };
  std::vector<FileWindows> part_windows;
  part_windows.reserve(threads - 1);
  for (unsigned i = 1; i < threads; ++i) part_windows.push_back(windows.Another());
  {
    // The walk needs little of a stack; many runs at once each take these.
    constexpr std::size_t kStack = 256 * 1024;
    std::vector<std::unique_ptr<SizedThread>> helpers;
    for (unsigned i = 1; i < threads; ++i) {
      try {
        helpers.push_back(std::make_unique<SizedThread>(
            kStack, [&walk_windows, &part_windows, i] { walk_windows(i, part_windows[i - 1]); }));
      } catch (const std::system_error&) {
        break;  // no thread to be had: the ones there are take its windows
      }
    }
    walk_windows(0, windows);
  }  // joins the helpers
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
  for (const LabelFinder& finder : finders) {
    finder.JoinOtherPartsTargets();
    for (const std::int64_t target : finder.RamOnlyTargets()) {
      if (map.IsInstructionStart(target)) ram_only_targets.push_back(target);
    }
  }
  map.KeepLabelTargetsOnly();
  std::sort(ram_only_targets.begin(), ram_only_targets.end());
  ram_only_targets.erase(std::unique(ram_only_targets.begin(), ram_only_targets.end()),
                         ram_only_targets.end());
  for (const CartridgeHeader& part : headers) header.Add(part);
}

// A short text copied with one fixed-size move: the pieces every line of
// a source is made of, taken from the dialect once per source.
struct Piece {
  static constexpr std::size_t kCapacity = 24;
  std::array<char, kCapacity> chars{};
  std::uint8_t size = 0;

  Piece() = default;
  explicit Piece(std::string_view first, std::string_view second = {}) {
    const std::size_t total = std::min(first.size() + second.size(), kCapacity);
    const std::size_t head = std::min(first.size(), total);
    std::copy_n(first.begin(), head, chars.begin());
    std::copy_n(second.begin(), total - head, chars.begin() + static_cast<std::ptrdiff_t>(head));
    size = static_cast<std::uint8_t>(total);
  }

  // out has kCapacity characters of room.
  char* CopyTo(char* __restrict out) const {
    std::memcpy(out, chars.data(), kCapacity);
    return out + size;
  }
};

// The line of an instruction whose operand is a number in hexadecimal, or
// that has none: its text up to the digits, with the prefixes, then the
// digits, then the rest. Every such line is made one way, without a branch
// on the opcode's form, which in code the predictor cannot guess (any byte
// may follow any other) costs more than the moves themselves.
struct PlainLine {
  Piece lead;
  Piece after;
  std::uint8_t digits = 0;         // 0, 2 or 4
  bool high_page = false;          // the digits are FF00 plus the byte
  bool plain = false;              // false: written by WithOperand or Stop
};

// What the dialect writes before and after each opcode's operand, and its
// prefixes: the instruction's line is made with fixed-size moves.
struct Spellings {
  Spellings(const Dialect& dialect, bool names_operands)
      : hex_prefix(dialect.hex_prefix),
        immediate_prefix(dialect.immediate_prefix),
        offset_plus(dialect.offset_plus),
        data_separator(dialect.data_separator) {
    for (std::size_t opcode = 0; opcode < 0x100; ++opcode) {
      const SourceSyntax& row = dialect.primary[opcode];
      operand[opcode] = row.operand;
      if (row.operand == SourceOperand::None) {
        before[opcode] = Piece("\t", std::string(row.before.view()) + std::string(row.after.view()));
      } else {
        before[opcode] = Piece("\t", row.before.view());
        after[opcode] = Piece(row.after.view());
      }
      cb[opcode] = Piece("\t", dialect.cb[opcode].view());
      plain[opcode] = MakePlainLine(dialect, row, names_operands);
    }
  }

  // The plain line of an opcode, where its operand is only ever digits
  // (with names, addresses may be names) and its pieces fit.
  static PlainLine MakePlainLine(const Dialect& dialect, const SourceSyntax& row,
                                 bool names_operands) {
    PlainLine line;
    std::string lead = "\t" + std::string(row.before.view());
    switch (row.operand) {
      case SourceOperand::None:
        lead += row.after.view();
        break;
      case SourceOperand::Imm8:
      case SourceOperand::Imm16:
        lead += std::string(dialect.immediate_prefix) + std::string(dialect.hex_prefix);
        line.digits = row.operand == SourceOperand::Imm8 ? 2 : 4;
        break;
      case SourceOperand::Address16:
        if (names_operands) return line;
        lead += dialect.hex_prefix;
        line.digits = 4;
        break;
      case SourceOperand::HighPage8:
        if (names_operands) return line;
        lead += dialect.hex_prefix;
        line.high_page = dialect.high_page_whole_address;
        line.digits = line.high_page ? 4 : 2;
        break;
      default:
        return line;
    }
    const std::string_view after = row.operand == SourceOperand::None ? "" : row.after.view();
    if (lead.size() > Piece::kCapacity || after.size() > Piece::kCapacity) return line;
    line.lead = Piece(lead);
    line.after = Piece(after);
    line.plain = true;
    return line;
  }

  std::array<PlainLine, 0x100> plain;
  std::array<SourceOperand, 0x100> operand;
  // A tab, the mnemonic and any operand text before the value; the whole
  // instruction where it has no value.
  std::array<Piece, 0x100> before;
  std::array<Piece, 0x100> after;
  std::array<Piece, 0x100> cb;  // a tab and the instruction behind CB
  Piece hex_prefix;
  Piece immediate_prefix;
  Piece offset_plus;
  Piece data_separator;
};

class Writer {
 public:
  Writer(std::int64_t rom_length, const LabelMap& map, const LabelNames& names,
         const CartridgeHeader& header, std::string_view constants, const SourceOptions& options,
         const TracedPlaces* ram_blocks)
      : ram_blocks_(ram_blocks),
        length_(rom_length),
        map_(map),
        names_(names),
        header_(header),
        constants_(constants),
        options_(options),
        dialect_(*options.dialect),
        spellings_(dialect_, options.symbols != nullptr) {}

  void Opening();
  // After the last bank.
  void Closing();
  void BankStart(std::uint32_t bank);
  void Label(const LabelRecord& label, std::int64_t item_offset);
  // Code copied to RAM begins and ends: assembled at its RAM address where
  // the assembler can, data with the instructions in comments elsewhere.
  void PlaceStart(const TracedPlace& place);
  void PlaceEnd(const TracedPlace& place);
  GBTROX_ALWAYS_INLINE void Instruction(const InstructionRecord& instruction) {
    if (instruction.placed_at != InstructionRecord::kAtBankAddress) [[unlikely]] {
      RunInRam(instruction);
      return;
    }
    const PlainLine& plain = spellings_.plain[instruction.opcode];
    char* const start = lines_.Begin();
    char* line;
    if (plain.plain) [[likely]] {
      line = PlainText(plain, instruction, start);
    } else if (spellings_.operand[instruction.opcode] == SourceOperand::Stop) [[unlikely]] {
      Stop(instruction);
      return;
    } else {
      line = WithOperand(instruction, start);
    }
    if (!options_.address_comments) [[likely]] {
      lines_.End(line);
      return;
    }
    EndLine(start, line, instruction.offset(), {});
  }
  void Data(const DataRecord& data);
  void WindowEnd() { lines_.Commit(); }
  // The lines from here on go into this buffer, beginning at a bank's
  // start, where no block of code run in RAM is open (each lies in a bank).
  void WriteInto(OutputBuffer& out) {
    lines_.Rebind(out);
    in_ram_block_ = false;
  }

 private:
  // A hexadecimal number after the dialect's prefix, of two or four digits.
  template <int kDigits>
  char* Hex(char* __restrict out, std::uint64_t value) const {
    static_assert(kDigits == 2 || kDigits == 4);
    out = spellings_.hex_prefix.CopyTo(out);
    if constexpr (kDigits == 4) {
      std::memcpy(out, kHexPairs[(value >> 8) & 0xFF].data(), 2);
      out += 2;
    }
    std::memcpy(out, kHexPairs[value & 0xFF].data(), 2);
    return out + 2;
  }
  // The two bytes after the opcode are read whatever its length: a
  // window holds the bytes an instruction begun in it can reach.
  GBTROX_ALWAYS_INLINE static char* PlainText(const PlainLine& plain,
                                              const InstructionRecord& instruction,
                                              char* __restrict out) {
    out = plain.lead.CopyTo(out);
    const std::uint8_t low = instruction.Byte(1);
    const std::uint8_t high = plain.high_page ? std::uint8_t{0xFF} : instruction.Byte(2);
    std::memcpy(out, kHexPairs[plain.digits == 4 ? high : low].data(), 2);
    std::memcpy(out + 2, kHexPairs[low].data(), 2);
    return plain.after.CopyTo(out + plain.digits);
  }
  char* JumpOperand(char* out, std::int64_t offset, const InstructionFields& fields) const;
  char* HighPage(char* out, std::uint32_t offset) const;
  char* NamedAddress(char* out, std::int64_t offset, const InstructionFields& fields) const;
  void FurtherLabels(std::int64_t offset);
  char* WithOperand(const InstructionRecord& instruction, char* out) const;
  char* Operand(char* out, std::int64_t offset, const InstructionFields& fields) const;
  char* AddressComment(char* out, std::int64_t offset) const;
  void Stop(const InstructionRecord& instruction);
  // Ends the line that begins at start: the address comment, when asked
  // for, and a remark.
  void EndLine(char* start, char* line, std::int64_t offset, std::string_view remark);
  void DataLines(const DataRecord& data, std::int64_t first, std::int64_t end,
                 std::string_view comment, bool fills);
  void Fill(char* line, std::int64_t offset, std::int64_t count, std::uint8_t value,
            std::string_view comment);
  void HeaderData(const DataRecord& data, std::int64_t first, std::int64_t end);
  void Word(const DataRecord& data);
  void RunInRam(const InstructionRecord& instruction);
  char* RunInRamText(const InstructionRecord& instruction, char* out) const;
  char* RamJumpOperand(char* out, const InstructionRecord& instruction,
                       const InstructionFields& fields) const;
  char* LabelInRamBlock(char* out, std::uint32_t address, std::int64_t from, bool relative) const;

  // Code copied to RAM that the source assembles at its RAM address, or
  // nullptr; the block the walk is in.
  const TracedPlaces* ram_blocks_;
  bool in_ram_block_ = false;
  TracedPlace block_;
  std::int64_t length_;
  const LabelMap& map_;
  const LabelNames& names_;
  const CartridgeHeader& header_;
  std::string_view constants_;
  const SourceOptions& options_;
  const Dialect& dialect_;
  const Spellings spellings_;
  SourceLines lines_;
};

// The rebuild commands of the dialect for this source and ROM, each line
// after "; " and blanks.
std::string RebuildCommands(const Dialect& dialect, const SourceOptions& options,
                            std::int64_t rom_length) {
  const bool cut = dialect.whole_banks_rebuilt && (rom_length == 0 || rom_length % kBankSize != 0);
  const struct {
    std::string_view placeholder;
    std::string value;
  } values[] = {{"{source}", CommentText(ShellWord(options.source_name))},
                {"{rom}", CommentText(ShellWord(options.rom_name))},
                {"{size}", std::to_string(rom_length)}};
  std::string text;
  std::string_view commands = dialect.rebuild_commands;
  while (!commands.empty()) {
    const std::size_t end = commands.find('\n');
    std::string line(commands.substr(0, end));
    commands.remove_prefix(end + 1);
    if (!cut && line.find("{size}") != std::string::npos) continue;
    for (const auto& [placeholder, value] : values) {
      if (const auto at = line.find(placeholder); at != std::string::npos) {
        line.replace(at, placeholder.size(), value);
      }
    }
    text += ";   " + line + "\n";
  }
  return text;
}

// The lines that take in each bank's file, and what the opening says of them.
std::string IncludeLines(const Dialect& dialect, const SourceOptions& options,
                         std::int64_t rom_length) {
  std::string text =
      "; The commands run in the folder gbtrox-cli ran in: the lines below name\n"
      "; each bank's file by its path from there.\n";
  const std::uint32_t banks = BankCount(rom_length);
  for (std::uint32_t bank = 0; bank < banks; ++bank) {
    text += dialect.include_before;
    text += SplitBankPath(options.split_folder, dialect, bank, rom_length);
    text += dialect.include_after;
    text += '\n';
  }
  return text;
}

void Writer::Opening() {
  const std::int64_t banks = BankCount(length_);
  std::string text = "; Assembler source of the ROM \"" + CommentText(options_.rom_name) + "\", " +
                     std::to_string(length_) + " bytes in " + std::to_string(banks) +
                     (banks == 1 ? " bank" : " banks") + " of 16 KiB, for " +
                     std::string(dialect_.assembler) + ".\n; Rebuild the ROM byte for byte with:\n";
  text += RebuildCommands(dialect_, options_, length_);
  text += ";\n";
  text += dialect_.layout.labels_note;
  text += dialect_.layout.length_note;
  text += dialect_.after_edit_note;
  text += dialect_.layout.opening(length_);
  lines_.Put(text);
  if (!constants_.empty()) lines_.Put(constants_);
  if (!options_.split_folder.empty()) lines_.Put(IncludeLines(dialect_, options_, length_));
}

void Writer::Closing() {
  if (dialect_.layout.end_source != nullptr) {
    dialect_.layout.end_source(lines_, dialect_, length_, names_);
  }
}

void Writer::BankStart(std::uint32_t bank) {
  const std::int64_t first = gbtrox::BankStart(bank);
  const std::int64_t last = std::min(first + kBankSize, length_) - 1;
  const BankAddress low = BankAddressOf(first);
  const BankAddress high = BankAddressOf(last);
  char* line;
  if (options_.split_folder.empty()) {
    lines_.End(lines_.Begin());
  } else {
    lines_.NextTarget();  // the bank's own file
  }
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
  dialect_.layout.begin_bank(lines_, dialect_, bank, length_, names_);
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
    return dialect_.layout.label_operand(out, names_, target.offset, offset, relative);
  }
  if (target.offset < 0 && !relative && ram_blocks_ != nullptr) {
    if (char* label = LabelInRamBlock(out, fields.operand, offset, false)) return label;
  }
  if (options_.symbols != nullptr) {
    // The name the listing shows: at the place the CPU address reaches, as
    // ResolveCpuAddress finds it (in the ROM, past the file's end too, or in
    // RAM and the registers). A name at a label there is that label; any
    // other is a constant with the CPU address. A jr reaches it from its own
    // place: the assemblers take no constant as the target of a relative
    // jump, so it is .+(Name-here), here being the jr's own CPU address. A
    // jr near 0000 that goes back lands at the top of the address space as
    // the program counter wraps round; the assemblers do not wrap, so there
    // it is .+(Name-0x10000-here). An assembler that works out the
    // displacement from a constant itself takes jr Name where nothing wraps.
    const ResolvedAddress where = ResolveCpuAddress(offset, target.address, length_);
    const std::string_view name = options_.symbols->NameFor(where);
    if (!name.empty()) {
      if (where.kind == ResolvedAddress::Rom && map_.HasLabel(where.value)) {
        return dialect_.layout.label_operand(out, names_, where.value, offset, relative);
      }
      if (!relative) return Put(out, name);
      const std::int32_t here = static_cast<std::int32_t>(BankAddressOf(offset).address);
      const bool wraps = here + 2 + fields.displacement() < 0;
      if (dialect_.relative_takes_constants && !wraps) return Put(out, name);
      out = Put(Put(Put(out, dialect_.here), "+("), name);
      if (wraps) {
        out = Put(spellings_.hex_prefix.CopyTo(Put(out, "-")), "10000");
      }
      return Put(Hex<4>(Put(out, "-"), static_cast<std::uint64_t>(here)), ")");
    }
  }
  if (!relative) return Hex<4>(out, fields.operand);
  const int step = 2 + fields.displacement();  // from the jr's own first byte
  out = Put(Put(out, dialect_.here), step < 0 ? "-" : "+");
  return Hex<2>(out, static_cast<std::uint64_t>(step < 0 ? -step : step));
}

char* Writer::Operand(char* out, std::int64_t offset, const InstructionFields& fields) const {
  const SourceSyntax& row = dialect_.primary[fields.opcode];
  switch (row.operand) {
    case SourceOperand::Imm8:
      out = spellings_.immediate_prefix.CopyTo(out);
      return Hex<2>(out, fields.operand);
    case SourceOperand::Imm16:
      out = spellings_.immediate_prefix.CopyTo(out);
      return Hex<4>(out, fields.operand);
    case SourceOperand::Address16:
      if (options_.symbols != nullptr) {
        if (char* named = NamedAddress(out, offset, fields)) return named;
      }
      return Hex<4>(out, fields.operand);
    case SourceOperand::HighPage8:
      return HighPage(out, fields.operand & 0xFF);
    case SourceOperand::Offset8: {
      const int value = static_cast<std::int8_t>(fields.operand & 0xFF);
      out = spellings_.immediate_prefix.CopyTo(out);
      out = value < 0 ? Put(out, "-") : spellings_.offset_plus.CopyTo(out);
      return Hex<2>(out, static_cast<std::uint64_t>(value < 0 ? -value : value));
    }
    case SourceOperand::Jump16:
    case SourceOperand::Relative8:
      return JumpOperand(out, offset, fields);
    default:
      return out;
  }
}

// The operand of ldh: the whole address or its offset into FF00-FFFF, as
// the dialect's ldh takes it, or the name of that address.
char* Writer::HighPage(char* out, std::uint32_t offset) const {
  const bool whole = dialect_.high_page_whole_address;
  if (options_.symbols != nullptr) {
    const std::string_view name = options_.symbols->NameAtMemory(0xFF00 + offset);
    if (!name.empty()) {
      // The name is the whole address.
      out = Put(out, name);
      return whole ? out : Hex<4>(Put(out, "-"), 0xFF00);
    }
  }
  return whole ? Hex<4>(out, 0xFF00 + offset) : Hex<2>(out, offset);
}

// The name of a 16-bit memory operand, or nullptr when it has none: a label
// less its bank's BANKnn, or a constant.
char* Writer::NamedAddress(char* out, std::int64_t offset, const InstructionFields& fields) const {
  const ResolvedAddress where = ResolveCpuAddress(offset, fields.operand, length_);
  const std::string_view name = options_.symbols->NameFor(where);
  if (name.empty()) return nullptr;
  if (where.kind == ResolvedAddress::Rom && map_.HasLabel(where.value)) {
    return dialect_.layout.label_operand(out, names_, where.value, offset, false);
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

// Labels stand only where an instruction begins.
void Writer::Label(const LabelRecord& label, std::int64_t) {
  char* line = names_.Write(label.offset, lines_.Begin());
  lines_.End(Put(line, ":"));
  if (options_.symbols != nullptr) FurtherLabels(label.offset);
}

// The instruction's text where it has a value, or is behind CB.
char* Writer::WithOperand(const InstructionRecord& instruction, char* out) const {
  if (spellings_.operand[instruction.opcode] == SourceOperand::CbPage) {
    return spellings_.cb[instruction.Byte(1)].CopyTo(out);
  }
  // The fields as DecodeInstructionFields gives them, read without a
  // branch on the form: every form left here has a byte, Imm16 a second.
  InstructionFields fields;
  fields.opcode = instruction.opcode;
  fields.form = instruction.record().Form;
  fields.length = instruction.length;
  const auto high = static_cast<std::uint16_t>(
      fields.form == OperandForm::Imm16 ? instruction.Byte(2) << 8 : 0);
  fields.operand = static_cast<std::uint16_t>(instruction.Byte(1) | high);
  out = spellings_.before[instruction.opcode].CopyTo(out);
  out = Operand(out, instruction.offset(), fields);
  return spellings_.after[instruction.opcode].CopyTo(out);
}

// stop is two bytes to the CPU. GNU as makes one of it, so the second byte
// follows as data; sdasgb makes 10 00 of it, so with any other second byte
// the pair is data; rgbasm writes stop n as 10 n.
void Writer::Stop(const InstructionRecord& instruction) {
  const std::int64_t offset = instruction.offset();
  const std::uint8_t second = instruction.Byte(1);
  char* const start = lines_.Begin();
  char* line = start;
  switch (dialect_.stop) {
    case StopForm::ZeroSecond:
      if (second != 0x00) {
        line = Hex<2>(Put(Hex<2>(Put(line, dialect_.byte_directive), 0x10),
                          dialect_.data_separator),
                      second);
        EndLine(start, line, offset, "stop, with a second byte stop alone would not keep");
        return;
      }
      break;
    case StopForm::AnySecond:
      if (second != 0x00) {
        EndLine(start, Hex<2>(Put(line, "\tstop\t"), second), offset, {});
        return;
      }
      break;
    case StopForm::OneByte:
      break;
  }
  EndLine(start, Put(line, "\tstop"), offset, {});
  if (dialect_.stop != StopForm::OneByte) return;
  char* const next = lines_.Begin();
  line = Hex<2>(Put(next, dialect_.byte_directive), second);
  EndLine(next, line, offset + 1, "the byte after stop");
}

void Writer::EndLine(char* start, char* line, std::int64_t offset, std::string_view remark) {
  if (options_.address_comments) {
    line = AddressComment(line, offset);
    if (!remark.empty()) *line++ = ' ';
  } else if (!remark.empty()) {
    line = Put(line, "\t; ");
  }
  const auto used = static_cast<std::size_t>(line - start);
  if (used + remark.size() < kSourceLineRoom) {
    lines_.End(Put(line, remark));
    return;
  }
  // A remark too long for the line's room in the buffer: the line is put
  // out whole from a text of its own, never cut.
  std::string whole(start, used);
  whole += remark;
  whole += '\n';
  lines_.Put(whole);
}

void Writer::Data(const DataRecord& data) {
  if (data.form == DataForm::Words) [[unlikely]] {
    Word(data);
    return;
  }
  if (data.reason != DataReason::Marked) {
    DataLines(data, data.first, data.end, ReasonText(data.reason), false);
    return;
  }
  // Bytes no path reaches, runs of one value filled; the header whatever it holds.
  if (data.first < kHeaderEnd && data.end > kHeaderStart) {
    if (data.first < kHeaderStart) DataLines(data, data.first, kHeaderStart, "data", true);
    HeaderData(data, std::max(data.first, kHeaderStart), std::min(data.end, kHeaderEnd));
    if (data.end > kHeaderEnd) DataLines(data, kHeaderEnd, data.end, "data", true);
    return;
  }
  DataLines(data, data.first, data.end, "data", true);
}

// A fill of count bytes of one value at offset, begun at line; a fill of
// more than one line (a repeated data line) has the comment on its first.
void Writer::Fill(char* line, std::int64_t offset, std::int64_t count, std::uint8_t value,
                  std::string_view comment) {
  char* const start = line;
  line = PutHex(Put(line, dialect_.fill_before), dialect_.hex_prefix,
                static_cast<std::uint64_t>(count), 2);
  std::string_view between = dialect_.fill_between;
  if (between.starts_with('\n')) {
    EndLine(start, line, offset, comment);
    between.remove_prefix(1);
    lines_.End(Put(Hex<2>(Put(lines_.Begin(), between), value), dialect_.fill_after));
    return;
  }
  line = Put(Hex<2>(Put(line, between), value), dialect_.fill_after);
  EndLine(start, line, offset, comment);
}

// A run of one byte value at least this long is one fill line rather than
// data lines.
constexpr std::int64_t kShortestFill = 16;

// The end of the run of equal bytes of data that begins at `at`, up to `end`.
std::int64_t RunEnd(const DataRecord& data, std::int64_t at, std::int64_t end) {
  const std::uint8_t* const bytes = data.bytes - data.first;
  const std::uint8_t value = bytes[at];
  while (++at < end && bytes[at] == value) {
  }
  return at;
}

// Data from first to end, kDataPerLine bytes a line; with fills, each run
// of kShortestFill equal bytes or more is one fill line. The first line
// carries the comment.
void Writer::DataLines(const DataRecord& data, std::int64_t first, std::int64_t end,
                       std::string_view comment, bool fills) {
  for (std::int64_t offset = first; offset < end;) {
    std::int64_t stop = std::min(end, offset + kDataPerLine);
    char* const line_start = lines_.Begin();
    char* line;
    const std::int64_t run_end = fills ? RunEnd(data, offset, end) : offset;
    if (run_end - offset >= kShortestFill) {
      Fill(line_start, offset, run_end - offset, data.bytes[offset - data.first],
           offset == first ? comment : std::string_view{});
      offset = run_end;
      continue;
    } else {
      if (fills) {
        // The line ends where a run that is filled begins.
        for (std::int64_t at = run_end; at < stop;) {
          const std::int64_t next = RunEnd(data, at, end);
          if (next - at >= kShortestFill) {
            stop = at;
            break;
          }
          at = next;
        }
      }
      line = Put(line_start, dialect_.byte_directive);
      for (std::int64_t at = offset; at < stop; ++at) {
        if (at != offset) line = spellings_.data_separator.CopyTo(line);
        line = Hex<2>(line, data.bytes[at - data.first]);
      }
    }
    EndLine(line_start, line, offset, offset == first ? comment : std::string_view{});
    offset = stop;
  }
}

// A word of a jump table: the label of the place it leads to.
void Writer::Word(const DataRecord& data) {
  const auto word = static_cast<std::uint32_t>(data.bytes[0] | data.bytes[1] << 8);
  char* const start = lines_.Begin();
  char* line = Put(start, dialect_.word_directive);
  const ResolvedAddress target = ResolveCpuAddress(data.first, word, length_);
  if (target.kind == ResolvedAddress::Rom && map_.HasLabel(target.value)) {
    line = dialect_.layout.label_operand(line, names_, target.value, data.first, false);
  } else {
    line = Hex<4>(line, word);
  }
  EndLine(start, line, data.first, {});
}

void Writer::PlaceStart(const TracedPlace& place) {
  in_ram_block_ = ram_blocks_ != nullptr && place.alone_in_ram;
  block_ = place;
  char* line = Put(lines_.Begin(), "; ");
  line = WriteHex(static_cast<std::uint64_t>(place.first), 6, line);
  *line++ = '-';
  line = WriteHex(static_cast<std::uint64_t>(place.end - 1), 6, line);
  line = WriteHex(place.ram_address, 4, Put(line, " is copied to RAM and runs at "));
  *line++ = '-';
  line = WriteHex(place.RamAddressOf(place.end - 1), 4, line);
  lines_.End(Put(line, in_ram_block_ ? ": assembled there"
                                     : ": data here, each instruction in a comment"));
  if (in_ram_block_) {
    dialect_.layout.ram_block_begin(lines_, dialect_, place.first, place.ram_address, names_);
  }
}

void Writer::PlaceEnd(const TracedPlace&) {
  if (in_ram_block_) lines_.End(Put(lines_.Begin(), dialect_.layout.ram_block_end));
  in_ram_block_ = false;
}

// An instruction of code copied to RAM: in a block assembled at its RAM
// address, the instruction; elsewhere its bytes, and the instruction with
// the address it runs at in the comment.
void Writer::RunInRam(const InstructionRecord& instruction) {
  char* const start = lines_.Begin();
  if (in_ram_block_) {
    EndLine(start, RunInRamText(instruction, start), instruction.offset(), {});
    return;
  }
  char text[kSourceLineRoom];
  char* remark = WriteHex(static_cast<std::uint16_t>(instruction.placed_at), 4, text);
  *remark++ = ':';
  remark = RunInRamText(instruction, remark);
  char* line = Put(start, dialect_.byte_directive);
  for (int at = 0; at < instruction.length; ++at) {
    if (at != 0) line = spellings_.data_separator.CopyTo(line);
    line = Hex<2>(line, instruction.Byte(at));
  }
  std::replace(text, remark, '\t', ' ');  // the instruction's tabs, blanks in the comment
  EndLine(start, line, instruction.offset(), std::string_view(text, remark));
}

char* Writer::RunInRamText(const InstructionRecord& instruction, char* out) const {
  const SourceOperand kind = spellings_.operand[instruction.opcode];
  switch (kind) {
    case SourceOperand::None:
      return spellings_.before[instruction.opcode].CopyTo(out);
    case SourceOperand::Stop:
      return Put(out, "\tstop");
    case SourceOperand::Jump16:
    case SourceOperand::Relative8: {
      out = spellings_.before[instruction.opcode].CopyTo(out);
      out = RamJumpOperand(out, instruction, instruction.Fields());
      return spellings_.after[instruction.opcode].CopyTo(out);
    }
    default:
      return WithOperand(instruction, out);
  }
}

// A jump of code run in RAM: to a label of its block, a place in ROM as
// any jump names it, or the CPU address it reaches.
char* Writer::RamJumpOperand(char* out, const InstructionRecord& instruction,
                             const InstructionFields& fields) const {
  const bool relative = fields.form == OperandForm::Rel8;
  const std::uint32_t address = RamJumpAddress(instruction, fields);
  if (in_ram_block_ && block_.RunsAt(address)) {
    if (char* label = LabelInRamBlock(out, address, instruction.offset(), relative)) return label;
  }
  if (!relative && address < kSwitchedBankEnd) return JumpOperand(out, instruction.offset(), fields);
  return Hex<4>(out, address);
}

// The label at a CPU address of code the source assembles there, or nullptr.
char* Writer::LabelInRamBlock(char* out, std::uint32_t address, std::int64_t from,
                              bool relative) const {
  const TracedPlace* block = ram_blocks_ == nullptr ? nullptr : ram_blocks_->AloneInRamAt(address);
  if (block == nullptr) return nullptr;
  const std::int64_t offset = block->first + (address - block->ram_address);
  if (!map_.HasLabel(offset)) return nullptr;
  return dialect_.layout.label_operand(out, names_, offset, from, relative);
}

void Writer::HeaderData(const DataRecord& data, std::int64_t first, std::int64_t end) {
  const bool whole_header = length_ >= kHeaderEnd;
  for (std::int64_t offset = first; offset < end;) {
    const HeaderFieldPlace& place = HeaderFieldAt(offset);
    const std::int64_t stop = std::min<std::int64_t>(end, place.end);
    std::string comment = "cartridge header, " + std::string(place.name);
    if (whole_header && place.field != HeaderField::EntryPoint) {
      comment += ": " + CommentText(HeaderFieldValue(place.field, header_));
    }
    DataLines(data, offset, stop, comment, false);
    offset = stop;
  }
}

}  // namespace

namespace {

std::string InFolder(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.ends_with('/')) path += '/';
  return path + std::string(name);
}

}  // namespace

std::string SplitMainPath(std::string_view folder, const Dialect& dialect) {
  return InFolder(folder, "main" + std::string(dialect.file_extension));
}

std::string SplitBankPath(std::string_view folder, const Dialect& dialect, std::uint32_t bank,
                          std::int64_t rom_length) {
  char digits[16];
  const std::string number(digits, WriteHex(bank, BankDigits(rom_length), digits));
  return InFolder(folder, "bank_" + number + std::string(dialect.file_extension));
}

const char* WhySplitFolderCannotBeNamed(std::string_view folder) {
  for (const char c : folder) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\' || c == '{' || c == '}' || byte < 0x20 || byte == 0x7F) {
      return "the lines that include the banks' files cannot name a folder whose name holds "
             "\", \\, {, } or a control character";
    }
  }
  return nullptr;
}

SourceOutput::SourceOutput(const SourceOptions& options, FileWindows& windows,
                           const ByteBits* code, const TracedPlaces* places)
    : options_(options),
      windows_(windows),
      code_(code),
      places_(code != nullptr && places != nullptr && !places->empty() ? places : nullptr),
      labels_(windows.length()),
      names_(BankDigits(windows.length())) {}

// The code copied to RAM that a source assembles at its RAM address, where
// its dialect can.
const TracedPlaces* RamBlocks(const TracedPlaces* places, const Dialect& dialect) {
  return dialect.layout.ram_block_begin != nullptr ? places : nullptr;
}

void SourceOutput::Prepare() {
  if (const TracedPlaces* blocks = RamBlocks(places_, *options_.dialect)) {
    for (const TracedPlace& place : blocks->all()) {
      if (place.alone_in_ram) names_.PlaceInRam(place.first, place.end, place.ram_address);
    }
  }
  FindLabels(windows_, code_, places_, RamBlocks(places_, *options_.dialect) != nullptr, labels_,
             ram_only_targets_, header_);
  if (options_.symbols != nullptr) {
    NameSourceLabels(*options_.symbols, labels_, names_);
    constants_ = SourceConstants(*options_.symbols, labels_, *options_.dialect);
  }
  PrepareBankWriters();
}

namespace {

// The banks of a source are written on up to this many threads besides
// the one that puts them out: every bank begins afresh and its labels are
// known before it is written, so the text of each is its own.
constexpr unsigned kBankWriterThreads = 4;
// The text of a bank a helper holds: that of the banks of code with every
// line's address comment and room to spare. A longer one (a bank of
// one-byte instructions each behind a label) is written again on the
// thread that puts the banks out.
constexpr std::size_t kBankTextRoom = 640 * 1024;

}  // namespace

// The writers of the banks, each with the windows it reads the ROM through:
// the first on the thread that puts the banks out, the others on helpers.
struct SourceOutput::BankWriters {
  struct Maker {
    std::optional<FileWindows> own_windows;  // a helper's
    std::unique_ptr<Writer> writer;
  };

  // One maker more than the helpers that may write the banks.
  std::vector<Maker> makers;
  // Started as the source is written, after the run's own writer thread,
  // which they must not leave without a thread to be had.
  std::optional<PartsInOrder> parts;
};

namespace {

unsigned BankWriterThreads() {
  return std::min(kBankWriterThreads, std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace

SourceOutput::~SourceOutput() = default;

void SourceOutput::PrepareBankWriters() {
  const std::int64_t length = windows_.length();
  bank_writers_ = std::make_unique<BankWriters>();
  const TracedPlaces* const ram_blocks = RamBlocks(places_, *options_.dialect);
  std::vector<BankWriters::Maker>& makers = bank_writers_->makers;
  makers.resize(std::min(BankWriterThreads(), BankCount(length)) + 1);
  for (std::size_t maker = 0; maker < makers.size(); ++maker) {
    if (maker != 0) makers[maker].own_windows.emplace(windows_.Another());
    makers[maker].writer = std::make_unique<Writer>(length, labels_, names_, header_, constants_,
                                                    options_, ram_blocks);
  }
}

std::int64_t SourceOutput::Write(OutputWriter& out, ProgressReceiver* progress,
                                 const std::atomic<bool>* stop) {
  const std::int64_t length = windows_.length();
  std::vector<BankWriters::Maker>& makers = bank_writers_->makers;
  Writer& own = *makers[0].writer;
  own.WriteInto(out);
  own.Opening();
  own.WindowEnd();
  ProgressSteps progress_steps(length, progress);
  const auto bank_end = [length](std::size_t bank) {
    return std::min(length, BankStart(static_cast<std::uint32_t>(bank) + 1));
  };
  const PartsInOrder::Make write_bank = [&](std::size_t bank, unsigned maker,
                                            OutputBuffer& buffer) {
    Writer& writer = *makers[maker].writer;
    FileWindows& windows = maker == 0 ? windows_ : *makers[maker].own_windows;
    writer.WriteInto(buffer);
    const std::int64_t first = BankStart(static_cast<std::uint32_t>(bank));
    LabelsInBoth labels(labels_.starts(), labels_.targets(), first);
    WalkForSource(windows, code_, places_, labels, writer, nullptr, nullptr,
                  WalkRange{first, bank_end(bank)});
  };
  const std::size_t banks = BankCount(length);
  PartsInOrder& parts = bank_writers_->parts.emplace(
      static_cast<unsigned>(makers.size() - 1), kBankTextRoom);
  const std::size_t written = parts.PutOut(
      out, banks, write_bank,
      [&](std::size_t bank) { progress_steps.AfterLines(bank_end(bank) + 1); }, stop);
  if (written < banks) return BankStart(static_cast<std::uint32_t>(written));
  own.WriteInto(out);
  own.Closing();
  own.WindowEnd();
  return length;
}

ByteBits SourceOutput::SymTargets() const {
  ByteBits targets = labels_.targets();
  for (const std::int64_t target : ram_only_targets_) targets.Set(target);
  return targets;
}

}  // namespace gbtrox
