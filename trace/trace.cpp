/*
 * Runs a whole trace and puts its result into words. Bytes that must stay data are marked first,
 * then the entry points are queued, the tracer walks them and finishes, and only then are the
 * findings sorted, rid of duplicates and counted, since the totals come from the final list and
 * code map. The describing functions read that result and change nothing; a finding needs the same
 * ROM that was traced, because the opcode at its offset decides the wording. Turning a bank and
 * CPU address into a file offset stands apart and needs no ROM.
 */
#include "trace/trace.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "decoder/bank_address.h"
#include "decoder/hex_text.h"
#include "decoder/tables.h"
#include "trace/tracer.h"

namespace gbtrox {

namespace {

// The cartridge header after the entry point's four bytes; never code.
constexpr std::uint32_t kHeaderFirst = 0x0104;
// One past the last header byte, 014F, as ranges given to MarkData exclude their end.
constexpr std::uint32_t kHeaderEnd = 0x0150;
constexpr std::uint32_t kEntryPoint = 0x0100;

void SortAndCount(TraceResult& result) {
  auto& findings = result.findings;
  const auto key = [](const TraceFinding& f) {
    // The bank is not part of the key, so findings that differ only in it count as one. Sorting by
    // the same key brings equal findings together, which std::unique relies on.
    return std::tuple(f.offset, f.kind, f.target, f.meets);
  };
  std::sort(findings.begin(), findings.end(),
            [&](const TraceFinding& a, const TraceFinding& b) { return key(a) < key(b); });
  findings.erase(std::unique(findings.begin(), findings.end(),
                             [&](const TraceFinding& a, const TraceFinding& b) {
                               return key(a) == key(b);
                             }),
                 findings.end());
  for (const TraceFinding& finding : findings) {
    if (finding.kind == TraceFindingKind::UndefinedOpcode) ++result.undefined_opcodes;
    if (finding.kind == TraceFindingKind::UnknownBank ||
        finding.kind == TraceFindingKind::OutsideRom ||
        finding.kind == TraceFindingKind::UnknownInlineData) {
      ++result.unresolved_paths;
    }
  }
  result.code_bytes = static_cast<std::uint64_t>(result.code_map.code().Count());
  // Marked bytes have a start bit but no code bit, so the header and the user's ranges count as
  // data.
  result.data_bytes = result.code_map.size() - result.code_bytes;
}

std::string Hex(std::uint64_t value, int digits) {
  char text[20];
  return std::string(text, WriteHex(value, digits, text));
}

std::string Count(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string Place(std::uint32_t offset, int bank_digits) {
  return Hex(offset, 5) + " (" + Hex(BankOf(offset), bank_digits) + ":" +
         Hex(BankAddressOf(offset).address, 4) + ")";
}

}  // namespace

// Bank and address must agree: below 4000 only bank 0 is accepted, from 4000 to 7FFF only bank 1
// and up, and a negative bank gives false. On false, offset is left as it was. The file's size is
// not checked here, so a true result may still lie beyond its end.
bool RomOffsetOf(std::int32_t bank, std::uint16_t address, std::uint32_t& offset) {
  if (bank < 0 || address >= kSwitchedBankEnd) return false;
  if (address < kSwitchedBankBase) {
    if (bank != 0) return false;
    offset = address;
    return true;
  }
  if (bank == 0) return false;
  // Worked out in 64 bits because a large bank number would overflow 32. Bank 3, address 4123
  // gives 3 * 4000 + 123 = C123 (hex).
  const std::uint64_t at = static_cast<std::uint64_t>(bank) * kBankSize + (address - kSwitchedBankBase);
  if (at > UINT32_MAX) return false;
  offset = static_cast<std::uint32_t>(at);
  return true;
}

std::vector<std::uint32_t> CartridgeEntryPoints(std::span<const std::uint8_t> rom) {
  // The byte at 0100 itself must exist, so a file of exactly 0100 bytes has no entry point.
  if (rom.size() > kEntryPoint) return {kEntryPoint};
  return {};
}

TraceResult TraceCode(std::span<const std::uint8_t> rom,
                      std::span<const std::uint32_t> extra_entries) {
  TraceOptions options;
  options.extra_entries = extra_entries;
  return TraceCode(rom, options);
}

TraceResult TraceCode(std::span<const std::uint8_t> rom, const TraceOptions& options) {
  TraceResult result;
  // The map needs its size, one role per ROM byte, before the tracer marks anything in it.
  result.code_map = TraceCodeMap(rom.size());
  Tracer tracer(rom, result);
  tracer.MarkData(kHeaderFirst, kHeaderEnd);
  for (const TraceRange& range : options.data_ranges) tracer.MarkData(range.first, range.end);
  // Taken from the back of the worklist: the entry point 0100 goes last so
  // that it is walked first.
  for (const std::uint32_t entry : options.extra_entries) tracer.AddEntry(entry);
  for (const std::uint32_t entry : CartridgeEntryPoints(rom)) tracer.AddEntry(entry);
  tracer.Run();
  tracer.Finish();
  SortAndCount(result);
  return result;
}

std::string DescribeFinding(const TraceFinding& finding, std::span<const std::uint8_t> rom) {
  const std::uint32_t offset = finding.offset;
  const int bank_digits = BankDigits(static_cast<std::int64_t>(rom.size()));
  std::string text = Place(offset, bank_digits) + ": ";
  // An offset at or past the end of rom reads as opcode 0 instead of reaching outside the span.
  const std::uint8_t opcode = offset < rom.size() ? rom[offset] : 0;
  const FlowKind kind = PrimaryTable[opcode].Flow;
  const char* way = "runs on";
  if (kind == FlowKind::Call || kind == FlowKind::ConditionalCall || kind == FlowKind::Restart) {
    way = "call";
  } else if (kind == FlowKind::Jump || kind == FlowKind::ConditionalJump) {
    way = "jump";
  }
  const std::string target = Hex(finding.target, 4);
  switch (finding.kind) {
    case TraceFindingKind::UndefinedOpcode:
      return text + "undefined opcode " + Hex(opcode, 2) + " reached";
    case TraceFindingKind::UnknownBank:
      return text + way + " to " + target + " from bank " + Hex(0, bank_digits) +
             " with no bank selected before it; not followed";
    case TraceFindingKind::OutsideRom:
      return text + way + " to " + target + " in bank " +
             Hex(static_cast<std::uint64_t>(finding.bank), bank_digits) +
             " lies beyond the end of the file; not followed";
    case TraceFindingKind::CutInstruction:
      return text + "instruction runs over the end of its bank or of the file; taken as data";
    case TraceFindingKind::IntoHeader:
      return text + "a path runs into the cartridge header; it stops there";
    case TraceFindingKind::Overlap:
      // Equal offsets mean the trace could not tell where the path went wrong, so only the meeting
      // place is named.
      if (finding.meets == offset) {
        return text + "a path reaches the middle of an instruction found before; it stops there";
      }
      // Made a string so that the text is compared, not the pointers.
      return text + (std::string(way) == "call" ? "the path after this call"
                                                 : "the path from this " + std::string(way)) +
             " reaches the middle of an instruction found before at " +
             Place(finding.meets, bank_digits) + "; it stops there";
    case TraceFindingKind::IntoMarkedData:
      return text + "a path runs into bytes the symbol file marks as data; it stops there";
    case TraceFindingKind::UnknownInlineData:
      return text + way + " to " + target +
             ": the routine reads the bytes after the call and the trace cannot tell how many; "
             "what follows is not traced";
  }
  // Each kind above returns its own sentence; this is left for a value outside the enumeration.
  return text;
}

std::string DescribeTraceSummary(const TraceResult& result) {
  std::string text = "trace: " + Count(result.code_bytes, "byte", "bytes") + " of code, " +
                     Count(result.data_bytes, "byte", "bytes") + " of data, " +
                     Count(result.unresolved_paths, "path", "paths") + " left unresolved, " +
                     Count(result.undefined_opcodes, "undefined opcode", "undefined opcodes") +
                     " reached";
  if (result.ram_targets != 0) {
    text += ", " + Count(result.ram_targets, "call or jump", "calls and jumps") +
            " into RAM not followed";
  }
  // Copies that no path runs in are left out, so this count can be smaller than the size of
  // result.copies.
  const auto running = static_cast<std::uint64_t>(
      std::count_if(result.copies.begin(), result.copies.end(),
                    [](const CopiedRegion& copy) { return copy.runs; }));
  if (running != 0) text += ", " + Count(running, "block", "blocks") + " copied to RAM and run there";
  if (!result.jump_tables.empty()) {
    text += ", " + Count(result.jump_tables.size(), "jump table", "jump tables");
  }
  if (!result.unresolved_jumps.empty()) {
    // No ROM is passed in, but the code map has one role per ROM byte, so its size gives the same
    // digits as in DescribeFinding.
    const int bank_digits = BankDigits(static_cast<std::int64_t>(result.code_map.size()));
    text += ", " + std::to_string(result.unresolved_jumps.size()) + " jp (hl) left unresolved at";
    for (const std::uint32_t offset : result.unresolved_jumps) {
      text += " " + Hex(BankOf(offset), bank_digits) + ":" + Hex(BankAddressOf(offset).address, 4);
    }
  }
  return text;
}

}  // namespace gbtrox
