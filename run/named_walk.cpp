#include "run/named_walk.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/output_writer.h"
#include "decoder/decoder.h"
#include "decoder/instruction_fields.h"
#include "decoder/jump_target.h"
#include "run/bank_listing.h"
#include "run/rom_reader.h"
#include "run/run.h"
#include "run/traced_listing.h"
#include "source/label_names.h"

namespace gbtrox {

namespace {

// How an instruction reads with a name in place of its operand's value:
// the record's text around the value, where the name takes the place of
// the high page's "FF00+" and of the vector of rst.
struct NamedText {
  std::string_view before;
  std::string_view after;
};

consteval NamedText NamedTextOf(const OpcodeEntry& entry) {
  const std::string_view before = entry.Before.view();
  switch (entry.Operand) {
    case OperandKind::HighPage8:
      return {before.substr(0, before.size() - std::string_view("FF00+").size()),
              entry.After.view()};
    case OperandKind::Vector:
      return {before.substr(0, 5), {}};  // the mnemonic's field
    default:
      return {before, entry.After.view()};
  }
}

consteval std::array<NamedText, 256> MakeNamedTexts() {
  std::array<NamedText, 256> texts{};
  for (std::size_t opcode = 0; opcode < texts.size(); ++opcode) {
    if (CanBeNamed(PrimaryTable[opcode].Operand)) texts[opcode] = NamedTextOf(PrimaryTable[opcode]);
  }
  return texts;
}

constexpr std::array<NamedText, 256> kNamedTexts = MakeNamedTexts();

// Offsets of a ROM, one bit each.
class OffsetSet {
 public:
  explicit OffsetSet(std::int64_t length) : words_(static_cast<std::size_t>(length / 64 + 1)) {}
  void Add(std::int64_t offset) { words_[offset / 64] |= std::uint64_t{1} << (offset % 64); }
  const std::vector<std::uint64_t>& words() const { return words_; }

 private:
  std::vector<std::uint64_t> words_;
};

class NamedWalk {
 public:
  NamedWalk(std::int64_t rom_length, const ListingOptions& options, OutputWriter& out,
            const SymbolTable& names, bool collect_labels, int bank_digits)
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
        starts_(collect_labels ? rom_length : 0),
        targets_(collect_labels ? rom_length : 0),
        collect_labels_(collect_labels) {}

  void Instruction(const RomWindow& window, std::int64_t position) {
    const std::int64_t offset = position - 1;
    const std::uint8_t opcode = window.ReadRomByte(position);
    DecodedInstruction instruction = DecodeInstruction(window, position);
    WriteLabelLines(offset, instruction.Length);

    const OperandKind kind = PrimaryTable[opcode].Operand;
    std::string_view name;
    if (CanBeNamed(kind)) {
      const ResolvedAddress target =
          OperandTarget(kind, offset, opcode, window.ReadRomByte(position + 1),
                        window.ReadRomByte(position + 2), rom_length_);
      name = names_.NameFor(target);
      if (collect_labels_ && kind != OperandKind::Address16 &&
          kind != OperandKind::HighPage8 && target.kind == ResolvedAddress::Rom &&
          target.value >= 0 && target.value < rom_length_) {
        targets_.Add(target.value);
      }
    }
    if (collect_labels_) starts_.Add(offset);

    char* end = OffsetColumns(position);
    if (name.empty()) {
      if (bank_digits_ > 0 && IsJump(opcode)) {
        UseBankAddressTarget(offset, opcode, DecodeInstructionFields(window, position).operand,
                             bank_digits_, instruction.Text);
      }
      end = formatter_.WriteInstructionColumns(instruction, end);
    } else {
      end = opcode_column_.WriteInstructionColumns(instruction, end);
      const NamedText& text = kNamedTexts[opcode];
      if (options_.Ins) end = Put(Put(Put(end, text.before), name), text.after);
    }
    PutLine(end);
  }

  // A line of bytes no path of the program reaches, in a traced listing,
  // after the label lines of the names among them.
  void Data(const std::uint8_t* bytes, std::int64_t position, int count) {
    WriteLabelLines(position - 1, static_cast<std::uint8_t>(count));
    PutLine(WriteDataColumns(formatter_options_, bytes, count, OffsetColumns(position)));
  }

  std::vector<MadeLabel> MadeLabels() const {
    const LabelNames label_names(BankDigits(rom_length_));
    std::vector<MadeLabel> labels;
    const std::vector<std::uint64_t>& starts = starts_.words();
    const std::vector<std::uint64_t>& targets = targets_.words();
    for (std::size_t word = 0; word < starts.size(); ++word) {
      std::uint64_t both = starts[word] & targets[word];
      while (both != 0) {
        const int bit = __builtin_ctzll(both);
        const std::int64_t offset = static_cast<std::int64_t>(word) * 64 + bit;
        labels.push_back({offset, label_names.Name(offset)});
        both &= both - 1;
      }
    }
    return labels;
  }

 private:
  char* OffsetColumns(std::int64_t position) {
    char* end = line_;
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
    const std::int64_t end = std::min(offset + length, rom_length_);
    while (next_name_ < by_offset.size()) {
      const SymbolTable::Entry& entry = names_.FileNames()[by_offset[next_name_]];
      if (entry.rom_offset >= end) break;
      PutLine(WriteLabelLine(entry.name, entry.rom_offset, offset, bank_digits_, line_));
      ++next_name_;
    }
  }

  std::int64_t rom_length_;
  ListingOptions options_;
  OutputWriter& out_;
  const SymbolTable& names_;
  int bank_digits_;
  ListingOptions formatter_options_;
  ListingLineFormatter formatter_;
  ListingLineFormatter opcode_column_;
  OffsetSet starts_;
  OffsetSet targets_;
  bool collect_labels_;
  std::size_t next_name_ = 0;
  // One line: the columns with their copies' slack, or a label line.
  char line_[kListingLineRoom + kLabelLineRoom + 2 * TableText::kCapacity];
};

}  // namespace


ResolvedAddress OperandTarget(OperandKind kind, std::int64_t offset, std::uint8_t opcode,
                              std::uint8_t low, std::uint8_t high, std::int64_t rom_length) {
  const std::uint32_t word = low | (std::uint32_t{high} << 8);
  switch (kind) {
    case OperandKind::Relative8:
      return {ResolvedAddress::Rom, offset + 2 + static_cast<std::int8_t>(low)};
    case OperandKind::Jump16:
    case OperandKind::Address16:
      return ResolveCpuAddress(offset, word, rom_length);
    case OperandKind::HighPage8:
      return {ResolvedAddress::Memory, 0xFF00 + std::int64_t{low}};
    case OperandKind::Vector:
      return {ResolvedAddress::Rom, PrimaryTable[opcode].Vector};
    default:
      return {};
  }
}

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
                              const ListingOptions& options, OutputWriter& out,
                              ProgressReceiver* progress, const SymbolTable& names,
                              std::vector<MadeLabel>* made_labels, int bank_digits,
                              const std::atomic<bool>* stop_requested) {
  ProgressSteps progress_steps(rom_length, progress);
  NamedWalk walk(rom_length, options, out, names, made_labels != nullptr, bank_digits);
  std::int64_t position = 1;
  while (position <= rom_length) {
    // Once a window: the lines so far are whole.
    if (stop_requested != nullptr && stop_requested->load(std::memory_order_relaxed)) break;
    const RomWindow window = rom.WindowAt(position);
    const std::int64_t stop = std::min<std::int64_t>(
        rom_length + 1,
        window.end - static_cast<std::int64_t>(RomReader::kLongestInstruction) + 1);
    while (position < stop) {
      walk.Instruction(window, position);
      position += detail::kLengths[window.ReadRomByte(position)];
      progress_steps.AfterLine(position);
    }
  }
  if (made_labels != nullptr) *made_labels = walk.MadeLabels();
  return position;
}

std::int64_t WalkTracedRomWithNames(std::span<const std::uint8_t> rom,
                                    const std::vector<ByteRole>& code_map,
                                    const ListingOptions& options, OutputWriter& out,
                                    ProgressReceiver* progress, const SymbolTable& names,
                                    std::vector<MadeLabel>* made_labels, int bank_digits,
                                    const std::atomic<bool>* stop_requested) {
  const auto rom_length = static_cast<std::int64_t>(rom.size());
  ProgressSteps progress_steps(rom_length, progress);
  NamedWalk walk(rom_length, options, out, names, made_labels != nullptr, bank_digits);
  const RomWindow window{rom.data(), 1, rom_length + 1};
  std::int64_t position = 1;
  std::int64_t next_stop_check = 1;
  while (position <= rom_length) {
    if (position >= next_stop_check) [[unlikely]] {
      if (stop_requested != nullptr && stop_requested->load(std::memory_order_relaxed)) break;
      next_stop_check = position + static_cast<std::int64_t>(RomReader::kWindowSize);
    }
    const std::int64_t offset = position - 1;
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
  if (made_labels != nullptr) *made_labels = walk.MadeLabels();
  return position;
}

}  // namespace gbtrox
