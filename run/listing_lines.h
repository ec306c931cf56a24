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
  void Find() {
    next_offset_ = next_ == names_.ByRomOffset().size()
                       ? std::numeric_limits<std::int64_t>::max()
                       : names_.FileNames()[names_.ByRomOffset()[next_]].rom_offset;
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
    lines_.End(text_.Write(instruction, out));
  }

  // A line of bytes no path of the program reaches: the bytes in the
  // opcode column, "db" and their values in the instruction column.
  void Data(const DataRecord& data) {
    char* out = columns_.Write(data.first + 1, lines_.Begin());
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

  OutputLines<LineEnd::CrLf> lines_;
  Columns columns_;
  Text text_;
  ListingOptions data_columns_;
  const SymbolTable& names_;
  int label_bank_digits_;
};

// The labels a listing makes for a written .sym: every instruction start
// the walk decodes, and where each instruction's label stands (LabelTargetOf).
class MadeLabels {
 public:
  explicit MadeLabels(std::int64_t rom_length) : map_(rom_length) {}

  void Instruction(const InstructionRecord& instruction) {
    map_.MarkInstructionStart(instruction.offset());
    const LabelTarget target = LabelTargetOf(instruction, map_.length());
    if (target.offset < 0) return;
    if (target.vector) {
      map_.MarkVectorTargets(std::uint64_t{1} << target.offset);
    } else {
      map_.MarkJumpTarget(target.offset);
    }
  }

  const LabelMap& map() const { return map_; }

 private:
  LabelMap map_;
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
  void Data(const DataRecord& data) { lines_.Data(data); }
  void WindowEnd() { lines_.WindowEnd(); }

 private:
  Lines& lines_;
  MadeLabels& made_;
};

}  // namespace gbtrox
