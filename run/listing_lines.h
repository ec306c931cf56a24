// The listing as a writer of the walk's records: one line per instruction
// or data record, label lines before them, straight into the output
// buffers. What a line holds comes from its parts: the columns before the
// bytes (listing_columns.h) and the opcode and instruction columns
// (listing_text.h).
#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/output_writer.h"
#include "decoder/decoder.h"
#include "run/listing.h"
#include "run/listing_columns.h"
#include "run/listing_text.h"
#include "source/label_map.h"
#include "symbols/symbol_table.h"
#include "walk/walk_records.h"

namespace gbtrox {

// The names of a .sym file inside the ROM, by offset: where the listing
// writes label lines.
class SymbolLabels {
 public:
  explicit SymbolLabels(const SymbolTable& names) : names_(names) { Find(); }

  std::int64_t Next() const { return next_offset_; }
  LabelRecord Take() {
    const LabelRecord label{next_offset_, next_};
    ++next_;
    Find();
    return label;
  }

 private:
  // A name past the end of the file (whose bank the ROM lacks) stands
  // nowhere: the walk's labels all lie inside the file.
  void Find() {
    next_offset_ = next_ == names_.ByRomOffset().size()
                       ? std::numeric_limits<std::int64_t>::max()
                       : names_.FileNames()[names_.ByRomOffset()[next_]].rom_offset;
    if (next_offset_ >= names_.rom_length()) {
      next_offset_ = std::numeric_limits<std::int64_t>::max();
    }
  }

  const SymbolTable& names_;
  std::size_t next_ = 0;
  std::int64_t next_offset_ = 0;
};

// Columns: FileOffsetColumns or BankAddressColumns; Text: DecodedText,
// CpuTargetText or NamedText. names gives the label lines and the names in
// operands (it may be empty).
template <class Columns, class Text>
class ListingLines {
 public:
  static constexpr bool kNamed =
      std::is_constructible_v<Text, const ListingOptions&, int, const SymbolTable&>;

  ListingLines(OutputWriter& out, const ListingOptions& options, std::int64_t rom_length,
               const SymbolTable& names)
      : lines_(out),
        columns_(options, rom_length),
        text_(MakeText(options, BankDigits(rom_length), names)),
        data_columns_(options),
        data_formatter_(options),
        names_(names),
        // Label lines name bank addresses when the listing does.
        label_bank_digits_(std::is_same_v<Columns, BankAddressColumns> ? BankDigits(rom_length)
                                                                        : 0) {}

  void WriteHeader(std::string_view rom_path) { lines_.Put(columns_.Header(rom_path)); }

  void BankStart(std::uint32_t) {}

  void Label(const LabelRecord& label, std::int64_t item_offset) {
    const SymbolTable::Entry& entry = names_.FileNames()[names_.ByRomOffset()[label.index]];
    lines_.End(WriteLabelLine(entry.name, entry.rom_offset, item_offset, label_bank_digits_,
                              lines_.Begin()));
  }

  GBTROX_ALWAYS_INLINE void Instruction(const InstructionRecord& instruction) {
    char* out = columns_.Write(instruction.position, lines_.Begin());
    if (instruction.placed_at != InstructionRecord::kAtBankAddress) [[unlikely]] {
      lines_.End(RunInRam(instruction, out));
      return;
    }
    lines_.End(text_.Write(instruction, out));
  }

  // A line of bytes no path of the program reaches: the bytes in the
  // opcode column, "db" and their values in the instruction column; a word
  // of a jump table as "dw" and the place it leads to.
  void Data(const DataRecord& data) {
    char* out = columns_.Write(data.first + 1, lines_.Begin());
    if (data.form == DataForm::Words) [[unlikely]] {
      lines_.End(Word(data, out));
      return;
    }
    lines_.End(WriteDataColumns(data_columns_, data.bytes, static_cast<int>(data.size()), out));
  }

  void WindowEnd() { lines_.Commit(); }

 private:
  static Text MakeText(const ListingOptions& options, int bank_digits, const SymbolTable& names) {
    if constexpr (kNamed) {
      return Text(options, bank_digits, names);
    } else {
      return Text(options, bank_digits);
    }
  }

  // An instruction of code copied to RAM, at its ROM offset: a jr's target
  // is the RAM address it reaches, and the line ends in the address the
  // instruction runs at.
  [[gnu::noinline]] char* RunInRam(const InstructionRecord& instruction, char* out) const {
    DecodedInstruction decoded = instruction.Decode();
    const OperandKind kind = instruction.record().Operand;
    if (kind == OperandKind::Relative8) {
      const auto target = static_cast<std::uint16_t>(
          instruction.placed_at + 2 + static_cast<std::int8_t>(instruction.Byte(1)));
      decoded.Text.operand_size = static_cast<std::uint8_t>(
          WriteHex(target, 4, decoded.Text.operand.data()) - decoded.Text.operand.data());
    } else if (kind == OperandKind::Jump16 && label_bank_digits_ > 0) {
      UseBankAddressTarget(instruction.offset(), instruction.opcode, instruction.Fields().operand,
                           label_bank_digits_, decoded.Text);
    }
    out = data_formatter_.WriteInstructionColumns(decoded, out);
    if (!data_columns_.Ins) return out;
    std::memcpy(out, "   ; RAM:", 9);
    return WriteHex(static_cast<std::uint16_t>(instruction.placed_at), 4, out + 9);
  }

  // A word of a jump table: its bytes, "dw" and the place it leads to, as
  // a jp names it.
  [[gnu::noinline]] char* Word(const DataRecord& data, char* out) const {
    const auto word = static_cast<std::uint16_t>(data.bytes[0] | data.bytes[1] << 8);
    if (data_columns_.Opc) {
      std::memcpy(out, "           ", 11);
      std::memcpy(out, kHexPairs[data.bytes[0]].data(), 2);
      std::memcpy(out + 3, kHexPairs[data.bytes[1]].data(), 2);
      out += 11;
    }
    if (!data_columns_.Ins) return out;
    std::memcpy(out, "dw   ", 5);
    out += 5;
    if (names_.HasRomNames() || names_.HasMemoryNames()) {
      const std::string_view name =
          names_.NameFor(ResolveCpuAddress(data.first, word, names_.rom_length()));
      if (!name.empty()) {
        std::memcpy(out, name.data(), name.size());
        return out + name.size();
      }
    }
    if (label_bank_digits_ == 0) return WriteHex(word, 4, out);
    InstructionText text;
    UseBankAddressTarget(data.first, 0xC3, word, label_bank_digits_, text);  // as jp nnnn
    std::memcpy(out, text.operand.data(), text.operand_size);
    return out + text.operand_size;
  }

  OutputLines<LineEnd::CrLf> lines_;
  Columns columns_;
  Text text_;
  ListingOptions data_columns_;
  ListingLineFormatter data_formatter_;
  const SymbolTable& names_;
  int label_bank_digits_;
};

// The labels a listing makes for a written .sym: every instruction start
// the walk decodes, and where each instruction's label stands, as a
// source's label pass finds them (LabelTargetOf, JumpLabelOf), so that the
// written .sym is the same whichever the output.
class MadeLabels {
 public:
  explicit MadeLabels(std::int64_t rom_length) : map_(rom_length) {}

  // The trace's code copied to RAM (may be nullptr), whose labels stand
  // where it runs; before the walk.
  void RunInRam(const TracedPlaces* in_ram) { in_ram_ = in_ram; }

  void Instruction(const InstructionRecord& instruction) {
    map_.MarkInstructionStart(instruction.offset());
    if (instruction.record().Operand == OperandKind::Vector) {
      const LabelTarget target = LabelTargetOf(instruction, map_.length());
      if (target.offset >= 0) map_.MarkVectorTargets(std::uint64_t{1} << target.offset);
      return;
    }
    if (!IsJump(instruction.opcode)) return;
    const JumpLabel label = JumpLabelOf(instruction, instruction.Fields(), in_ram_, map_.length());
    if (label.offset >= 0) map_.MarkJumpTarget(label.offset);
  }

  // A word of a jump table: the place it leads to is a label too.
  void Data(const DataRecord& data) {
    if (data.form != DataForm::Words) return;
    const ResolvedAddress target = ResolveCpuAddress(
        data.first, static_cast<std::uint32_t>(data.bytes[0] | data.bytes[1] << 8), map_.length());
    if (target.kind == ResolvedAddress::Rom && target.value >= 0 && target.value < map_.length()) {
      map_.MarkJumpTarget(target.value);
    }
  }

  const LabelMap& map() const { return map_; }

 private:
  LabelMap map_;
  const TracedPlaces* in_ram_ = nullptr;
};

// A writer that hands every record to the listing and every instruction to
// the collector of made labels too.
template <class Lines>
class CollectingLabels {
 public:
  CollectingLabels(Lines& lines, MadeLabels& made) : lines_(lines), made_(made) {}

  void BankStart(std::uint32_t bank) { lines_.BankStart(bank); }
  void Label(const LabelRecord& label, std::int64_t item_offset) { lines_.Label(label, item_offset); }
  GBTROX_ALWAYS_INLINE void Instruction(const InstructionRecord& instruction) {
    made_.Instruction(instruction);
    lines_.Instruction(instruction);
  }
  void Data(const DataRecord& data) {
    made_.Data(data);
    lines_.Data(data);
  }
  void WindowEnd() { lines_.WindowEnd(); }

 private:
  Lines& lines_;
  MadeLabels& made_;
};

}  // namespace gbtrox
