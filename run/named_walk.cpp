/*
 * Lists a ROM with symbol names put in as label lines and as operands. Two walks, one over windows
 * from a reader and one over a traced ROM in memory, step through 1-based positions and hand each
 * instruction or data run to a NamedWalk. That resolves the operand's target, looks up its name,
 * builds the line in its own buffer and appends it to the ListingWriter. When marks are given, it
 * also records instruction starts and branch targets, from which Labels later makes the label
 * list. Table entries and names use 0-based offsets, one less than the position.
 */
#include "run/named_walk.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "decoder/decoder.h"
#include "decoder/instruction_fields.h"
#include "run/bank_listing.h"
#include "run/listing_writer.h"
#include "run/rom_reader.h"
#include "run/run.h"
#include "run/traced_listing.h"
#include "source/jump_target.h"
#include "source/label_names.h"

namespace gbtrox {

namespace {

// Built at compile time; opcodes not set here keep kind None, so the walk never looks up a name
// for them.
consteval std::array<NamedOperand, 256> MakeNamedOperands() {
  std::array<NamedOperand, 256> operands{};
  const auto from_table = [&](int opcode, NamedOperand::Kind kind) {
    operands[opcode] = {kind, PrimaryTable[opcode].Before.view(), PrimaryTable[opcode].After.view()};
  };
  for (const int opcode : {0x18, 0x20, 0x28, 0x30, 0x38}) {
    from_table(opcode, NamedOperand::Relative);
  }
  for (const int opcode : {0xC2, 0xC3, 0xC4, 0xCA, 0xCC, 0xCD, 0xD2, 0xD4, 0xDA, 0xDC}) {
    from_table(opcode, NamedOperand::Jump);
  }
  for (const int opcode : {0x08, 0xEA, 0xFA}) from_table(opcode, NamedOperand::Memory);
  // Written out by hand instead of taken from the table, because the name stands for the whole
  // address and the "FF00+" has to go.
  operands[0xE0] = {NamedOperand::HighPage, "ld   (", "),a"};
  operands[0xF0] = {NamedOperand::HighPage, "ld   a,(", ")"};
  for (int vector = 0; vector < 0x40; vector += 8) {
    // The eight rst opcodes lie 8 apart like their vectors: vector 28 gives C7 + 28 = EF.
    operands[0xC7 + vector] = {NamedOperand::Restart, "rst  ", ""};
  }
  return operands;
}

constexpr std::array<NamedOperand, 256> kNamedOperands = MakeNamedOperands();

// Formats the lines of one walk. Calls must come in rising position order, because next_name_ only
// moves forward through the names sorted by offset. The writer, names and marks are held by
// reference or pointer and must outlive it.
class NamedWalk {
 public:
  NamedWalk(std::int64_t rom_length, const ListingOptions& options, ListingWriter& out,
            const SymbolTable& names, MadeLabelMarks* marks, int bank_digits)
      : rom_length_(rom_length),
        options_(options),
        out_(out),
        names_(names),
        bank_digits_(bank_digits),
        // With bank addresses, bank:address stands in the place of the hex column.
        formatter_options_(bank_digits > 0 ? ListingOptions{.Hex = false,
                                                            .Dec = options.Dec,
                                                            .Opc = options.Opc,
                                                            .Ins = options.Ins}
                                           : options),
        formatter_(formatter_options_),
        opcode_column_({.Hex = false, .Dec = false, .Opc = options.Opc, .Ins = false}),
        marks_(marks) {}

  void Instruction(const RomWindow& window, std::int64_t position) {
    const std::int64_t offset = position - 1;
    const std::uint8_t opcode = window.ReadRomByte(position);
    DecodedInstruction instruction = DecodeInstruction(window, position);
    // Has to come before OffsetColumns, since label lines are built in the same line_ buffer as
    // the instruction's columns.
    WriteLabelLines(offset, instruction.Length);

    const NamedOperand& operand = kNamedOperands[opcode];
    std::string_view name;
    if (operand.kind != NamedOperand::None) {
      // Only the instruction's own bytes: a traced ROM's window ends with the file.
      const std::uint8_t low = instruction.Length > 1 ? window.ReadRomByte(position + 1) : 0;
      const std::uint8_t high = instruction.Length > 2 ? window.ReadRomByte(position + 2) : 0;
      const ResolvedAddress target = OperandTarget(operand, offset, opcode, low, high, rom_length_);
      name = names_.NameFor(target);
      if (marks_ != nullptr && operand.kind != NamedOperand::Memory &&
          operand.kind != NamedOperand::HighPage && target.kind == ResolvedAddress::Rom &&
          target.value >= 0 && target.value < rom_length_) {
        // Memory and high-page operands are left out, as they name data and not a place the
        // program goes to. The range test is needed because AddTarget indexes its bits unchecked
        // and a jr near either end of the ROM can point outside it.
        marks_->AddTarget(target.value);
      }
    }
    if (marks_ != nullptr) marks_->AddStart(offset);

    char* end = OffsetColumns(position);
    if (name.empty()) {
      // Only an unnamed jump gets its target rewritten; a name would replace that text anyway.
      if (bank_digits_ > 0 && IsJump(opcode)) {
        UseBankAddressTarget(offset, opcode, DecodeInstructionFields(window, position).operand,
                             bank_digits_, instruction.Text);
      }
      end = formatter_.WriteInstructionColumns(instruction, end);
    } else {
      // This formatter has only the opcode column on, so the instruction text can be put together
      // here around the name.
      end = opcode_column_.WriteInstructionColumns(instruction, end);
      if (options_.Ins) end = Put(Put(Put(end, operand.before), name), operand.after);
    }
    PutLine(end);
  }

  // A line of bytes no path of the program reaches, in a traced listing,
  // after the label lines of the names among them.
  void Data(const std::uint8_t* bytes, std::int64_t position, int count) {
    // The length is passed as a byte, so count must not exceed 255.
    WriteLabelLines(position - 1, static_cast<std::uint8_t>(count));
    PutLine(WriteDataColumns(formatter_options_, bytes, count, OffsetColumns(position)));
  }

 private:
  char* OffsetColumns(std::int64_t position) {
    char* end = line_;
    // formatter_ has its hex column off when bank addresses are used, so this takes that column's
    // place and the decimal column, if on, follows it.
    if (bank_digits_ > 0 && options_.Hex) {
      end = WriteBankAddress(position - 1, bank_digits_, end);
      *end++ = ' ';
    }
    return formatter_.WriteOffsetColumns(position, end);
  }

  static char* Put(char* out, std::string_view text) {
    if (text.empty()) return out;  // an empty view may hold no pointer
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
  }

  void PutLine(char* end) {
    end = Put(end, kLineEnd);
    out_.Append(std::string_view(line_, static_cast<std::size_t>(end - line_)));
  }

  // Names in the file lie at or after the walk's position: every offset
  // before it belonged to an instruction already written.
  void WriteLabelLines(std::int64_t offset, std::uint8_t length) {
    const std::vector<std::size_t>& by_offset = names_.ByRomOffset();
    // An instruction at the very end may be longer than the bytes left: at 7FFF in a ROM of 8000
    // bytes, a length of 3 still ends at 8000.
    const std::int64_t end = std::min(offset + length, rom_length_);
    while (next_name_ < by_offset.size()) {
      const SymbolTable::Entry& entry = names_.FileNames()[by_offset[next_name_]];
      // The names are sorted, so the first one past the end stops the loop and waits for a later
      // call. For three bytes at 0150, names at 0150 and 0151 are written now and one at 0153 with
      // the next instruction.
      if (entry.rom_offset >= end) break;
      PutLine(WriteLabelLine(entry.name, entry.rom_offset, offset, bank_digits_, line_));
      ++next_name_;
    }
  }

  std::int64_t rom_length_;
  ListingOptions options_;
  ListingWriter& out_;
  const SymbolTable& names_;
  int bank_digits_;
  ListingOptions formatter_options_;
  ListingLineFormatter formatter_;
  ListingLineFormatter opcode_column_;
  MadeLabelMarks* marks_;
  std::size_t next_name_ = 0;
  // One line: the columns with their copies' slack, or a label line.
  char line_[kListingLineRoom + kLabelLineRoom + 2 * TableText::kCapacity];
};

}  // namespace

// One bit per ROM byte; the extra word covers a length that is no multiple of 64.
MadeLabelMarks::MadeLabelMarks(std::int64_t rom_length)
    : rom_length_(rom_length),
      starts_(static_cast<std::size_t>(rom_length / 64 + 1)),
      targets_(static_cast<std::size_t>(rom_length / 64 + 1)) {}

std::vector<MadeLabel> MadeLabelMarks::Labels() const {
  const LabelNames label_names(BankDigits(rom_length_));
  std::size_t count = 0;
  for (std::size_t word = 0; word < starts_.size(); ++word) {
    // Counting the bits first lets the vector reserve its exact size.
    count += static_cast<std::size_t>(__builtin_popcountll(starts_[word] & targets_[word]));
  }
  std::vector<MadeLabel> labels;
  labels.reserve(count);
  for (std::size_t word = 0; word < starts_.size(); ++word) {
    // A label needs both bits, so a target in the middle of an instruction or in data gets none.
    // Word 5 with bit 16 set stands for offset 336, or 0150.
    std::uint64_t both = starts_[word] & targets_[word];
    while (both != 0) {
      const int bit = __builtin_ctzll(both);
      const std::int64_t offset = static_cast<std::int64_t>(word) * 64 + bit;
      labels.push_back({offset, label_names.Name(offset)});
      // Clears the lowest set bit, which makes the labels come out in rising order.
      both &= both - 1;
    }
  }
  return labels;
}

NamedOperand NamedOperandOf(std::uint8_t opcode) { return kNamedOperands[opcode]; }

// The caller passes 0 for bytes the instruction does not have; kinds that use them always have
// them.
ResolvedAddress OperandTarget(const NamedOperand& operand, std::int64_t offset,
                              std::uint8_t opcode, std::uint8_t low, std::uint8_t high,
                              std::int64_t rom_length) {
  const std::uint32_t word = low | (std::uint32_t{high} << 8);
  switch (operand.kind) {
    case NamedOperand::Relative:
      // Counted from the end of the two-byte jr: at 0150 the byte FE is -2 and gives 0150 again.
      // The result is not limited to the ROM.
      return {ResolvedAddress::Rom, offset + 2 + static_cast<std::int8_t>(low)};
    case NamedOperand::Jump:
    case NamedOperand::Memory:
      return ResolveCpuAddress(offset, word, rom_length);
    case NamedOperand::HighPage:
      return {ResolvedAddress::Memory, 0xFF00 + std::int64_t{low}};
    case NamedOperand::Restart:
      // The vector is in the opcode's middle bits: EF & 38 = 28.
      return {ResolvedAddress::Rom, opcode & 0x38};
    default:
      return {};
  }
}

// Room is not checked here; out must hold the name and what follows it.
char* WriteLabelLine(std::string_view name, std::int64_t name_offset,
                     std::int64_t instruction_offset, int bank_digits, char* out) {
  std::memcpy(out, name.data(), name.size());
  out += name.size();
  if (name_offset == instruction_offset) {
    *out++ = ':';
    return out;
  }
  std::memcpy(out, " = ", 3);
  if (bank_digits > 0) return WriteBankAddress(name_offset, bank_digits, out + 3);
  return AddZeros2(name_offset, out + 3);
}

std::int64_t WalkRomWithNames(RomReader& rom, std::int64_t rom_length,
                              const ListingOptions& options, ListingWriter& out,
                              ProgressReceiver* progress, const SymbolTable& names,
                              MadeLabelMarks* marks, int bank_digits,
                              const std::atomic<bool>* stop_requested) {
  ProgressSteps progress_steps(rom_length, progress);
  NamedWalk walk(rom_length, options, out, names, marks, bank_digits);
  std::int64_t position = 1;
  while (position <= rom_length) {
    // Once a window: the lines so far are whole.
    if (stop_requested != nullptr && stop_requested->load(std::memory_order_relaxed)) break;
    const RomWindow window = rom.WindowAt(position);
    // The first position from which the longest instruction might run past the window; the outer
    // loop then fetches a new window there. With a longest length of 3 and a window end of 1001,
    // the last start taken is 998, covering 998 to 1000.
    const std::int64_t stop = std::min<std::int64_t>(
        rom_length + 1,
        window.end - static_cast<std::int64_t>(RomReader::kLongestInstruction) + 1);
    while (position < stop) {
      walk.Instruction(window, position);
      // Can step beyond rom_length + 1 when the last instruction is cut off by the end of the ROM,
      // so the returned position can too.
      position += detail::kLengths[window.ReadRomByte(position)];
      progress_steps.AfterLine(position);
    }
  }
  return position;
}

std::int64_t WalkTracedRomWithNames(std::span<const std::uint8_t> rom,
                                    const std::vector<ByteRole>& code_map,
                                    const ListingOptions& options, ListingWriter& out,
                                    ProgressReceiver* progress, const SymbolTable& names,
                                    MadeLabelMarks* marks, int bank_digits,
                                    const std::atomic<bool>* stop_requested) {
  const auto rom_length = static_cast<std::int64_t>(rom.size());
  ProgressSteps progress_steps(rom_length, progress);
  NamedWalk walk(rom_length, options, out, names, marks, bank_digits);
  // One window spans the whole ROM, with its end one past the last position.
  const RomWindow window{rom.data(), 1, rom_length + 1};
  std::int64_t position = 1;
  std::int64_t next_stop_check = 1;
  while (position <= rom_length) {
    if (position >= next_stop_check) [[unlikely]] {
      if (stop_requested != nullptr && stop_requested->load(std::memory_order_relaxed)) break;
      // There are no window changes to hang the stop check on, so it is made about once every
      // kWindowSize bytes, the first time before any line.
      next_stop_check = position + static_cast<std::int64_t>(RomReader::kWindowSize);
    }
    const std::int64_t offset = position - 1;
    // code_map is indexed by offset and needs an entry for every ROM byte. Any role other than
    // InstructionStart is listed as data.
    if (code_map[static_cast<std::size_t>(offset)] == ByteRole::InstructionStart) {
      walk.Instruction(window, position);
      position += detail::kLengths[window.ReadRomByte(position)];
    } else {
      const int length = TracedDataLineLength(code_map, offset);
      walk.Data(rom.data() + offset, position, length);
      position += length;
    }
    progress_steps.AfterLine(position);
  }
  return position;
}

}  // namespace gbtrox
