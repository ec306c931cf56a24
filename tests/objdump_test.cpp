// Every opcode, primary and CB page, against GNU objdump's gbz80 mode as a
// peer: the lengths must agree everywhere, and the texts once the few known
// differences of notation are mapped (the map is below, one rule a line).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "decoder/decoder.h"
#include "decoder/memory_rom.h"

namespace gbtrox {
namespace {

namespace fs = std::filesystem;

constexpr char kObjdump[] = "z80-unknown-coff-objdump";

std::string FindInPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path != nullptr ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder) / program;
    if (!folder.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

// Each primary opcode stands at the start of a four-byte slot, followed by
// two operand bytes and 00. Those are chosen so that whatever one side takes
// as the opcode's length, the rest of the slot decodes as instructions that
// end inside it, and both sides meet again at the next slot:
//   34 12: both one-byte instructions; a word reads 1234, a byte 34.
//   FE FF: FE FF is a two-byte compare, FF one byte; negative offsets and
//          displacements, the word FFFE.
//   80 00: both one byte; the most negative displacement (these slots lie
//          past 0x800, so no jump target falls before the file).
// Then the CB page, CB 00 to CB FF, two bytes each.
struct Slot {
  std::size_t offset;
  std::size_t size;
};

std::vector<std::uint8_t> SlotImage(std::vector<Slot>& slots) {
  std::vector<std::uint8_t> image;
  const std::uint8_t operands[3][2] = {{0x34, 0x12}, {0xFE, 0xFF}, {0x80, 0x00}};
  for (const auto& pair : operands) {
    for (int opcode = 0; opcode < 0x100; ++opcode) {
      slots.push_back({image.size(), 4});
      image.insert(image.end(), {static_cast<std::uint8_t>(opcode), pair[0], pair[1], 0x00});
    }
  }
  for (int selector = 0; selector < 0x100; ++selector) {
    slots.push_back({image.size(), 2});
    image.insert(image.end(), {0xCB, static_cast<std::uint8_t>(selector)});
  }
  return image;
}

struct PeerLine {
  std::size_t length;
  std::string text;
};

// objdump -D lines look like "  3a0:\te8 34       \tadd sp,52".
std::map<std::size_t, PeerLine> ParseObjdump(const std::string& output) {
  std::map<std::size_t, PeerLine> lines;
  static const std::regex line(R"(^ *([0-9a-f]+):\t((?:[0-9a-f]{2} )+) *\t(.*?) *$)");
  std::stringstream in(output);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (!std::regex_match(text, m, line)) continue;
    lines[std::stoul(m[1].str(), nullptr, 16)] = {m[2].str().size() / 3, m[3].str()};
  }
  return lines;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string SignedDecimal(const std::string& hex_byte) {
  const int value = std::stoi(hex_byte, nullptr, 16);
  return std::to_string(value >= 0x80 ? value - 0x100 : value);
}

std::string ReplaceAll(const std::string& text, const std::regex& pattern,
                       std::string (*with)(const std::smatch&)) {
  std::string out;
  auto last = text.cbegin();
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    out.append(last, (*it)[0].first);
    out += with(*it);
    last = (*it)[0].second;
  }
  out.append(last, text.cend());
  return out;
}

// The known differences of notation: our text as objdump writes the same
// instruction. Anything these rules do not explain is a real difference.
std::string AsObjdumpWritesIt(std::string text, std::uint8_t opcode) {
  // Mnemonics stand in a field of five; objdump puts one blank.
  text = std::regex_replace(text, std::regex(" +"), " ");
  // Undefined opcodes: objdump shows the byte as data.
  if (text == "Undefined Opcode") {
    char data[16];
    std::snprintf(data, sizeof data, "defb 0x%02x", opcode);
    return data;
  }
  // ldi/ldd (hl) are objdump's ld (hl+) and ld (hl-).
  text = std::regex_replace(text, std::regex(R"(^ldi (.*)\(hl\)(.*)$)"), "ld $1(hl+)$2");
  text = std::regex_replace(text, std::regex(R"(^ldd (.*)\(hl\)(.*)$)"), "ld $1(hl-)$2");
  // ld (FF00+n) and (FF00+c) are objdump's ldh (n) and ldh (c).
  text = std::regex_replace(text, std::regex(R"(^ld (.*)\(FF00\+(.*)$)"), "ldh $1($2");
  // rst 38H is rst 0x38.
  text = std::regex_replace(text, std::regex(R"(^rst ([0-9A-F]{2})H$)"), "rst $1");
  // jp hl is jp (hl).
  text = std::regex_replace(text, std::regex(R"(^jp hl$)"), "jp (hl)");
  // sub names the accumulator in objdump, as add, adc and sbc do in both.
  text = std::regex_replace(text, std::regex(R"(^sub (.*)$)"), "sub a,$1");
  // The stack pointer offsets: we write the byte unchanged behind "+",
  // objdump the signed offset in decimal, and ld hl,sp+n is its ldhl sp,n.
  std::smatch offset;
  if (std::regex_match(text, offset, std::regex(R"(^add sp,\+([0-9A-F]{2})$)"))) {
    return "add sp," + SignedDecimal(offset[1].str());
  }
  if (std::regex_match(text, offset, std::regex(R"(^ld hl,sp\+([0-9A-F]{2})$)"))) {
    return "ldhl sp," + SignedDecimal(offset[1].str());
  }
  // Values: ours in uppercase without prefix, objdump's in lowercase behind
  // 0x, with the same number of digits (2 for a byte, 4 for a word or target).
  text = ReplaceAll(text, std::regex(R"(([ ,(])([0-9A-F]{2,})\b)"),
                    [](const std::smatch& m) { return m[1].str() + "0x" + Lower(m[2].str()); });
  return text;
}

// objdump (2.40) takes stop as one byte; here its second byte belongs to it.
std::size_t PeerLength(std::uint8_t opcode, std::size_t objdump_length) {
  return opcode == 0x10 && objdump_length == 1 ? 2 : objdump_length;
}

std::string Hex(const std::vector<std::uint8_t>& image, std::size_t offset, std::size_t count) {
  std::string text;
  char pair[4];
  for (std::size_t i = 0; i < count && offset + i < image.size(); ++i) {
    std::snprintf(pair, sizeof pair, i == 0 ? "%02X" : " %02X", image[offset + i]);
    text += pair;
  }
  return text;
}

TEST(Objdump, EveryOpcodeAgreesWithTheGbz80Disassembler) {
  const std::string objdump = FindInPath(kObjdump);
  if (objdump.empty()) {
    GTEST_SKIP() << kObjdump << " is not installed (Debian package binutils-z80; "
                 << "scripts/install-deps.sh installs it)";
  }
  std::vector<Slot> slots;
  const std::vector<std::uint8_t> image = SlotImage(slots);
  char pattern[] = "/tmp/gbtrox-objdump-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path work = pattern;
  const std::string rom = (work / "slots.bin").string();
  std::ofstream(rom, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));

  const std::string command = objdump + " -b binary -m gbz80 -D " + rom;
  std::string output;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[4096];
    for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
      output.append(chunk, n);
    ASSERT_EQ(::pclose(pipe), 0) << command << " failed";
  }
  fs::remove_all(work);
  const std::map<std::size_t, PeerLine> peer = ParseObjdump(output);
  ASSERT_FALSE(peer.empty()) << command << " printed no instruction:\n" << output;

  const MemoryRom ours(image);
  for (const Slot& slot : slots) {
    const std::uint8_t opcode = image[slot.offset];
    const auto found = peer.find(slot.offset);
    const std::string bytes = Hex(image, slot.offset, slot.size);
    const std::string what = (opcode == 0xCB ? "CB " + Hex(image, slot.offset + 1, 1)
                                             : "opcode " + Hex(image, slot.offset, 1)) +
                             " (bytes " + bytes + ")";
    ASSERT_NE(found, peer.end()) << what << ": objdump has no instruction at " << slot.offset
                                 << ", so the slots before it went astray";
    const DecodedInstruction decoded =
        DecodeInstruction(ours, static_cast<std::int64_t>(slot.offset) + 1);
    const std::string text = decoded.Text.str();
    EXPECT_EQ(decoded.Length, PeerLength(opcode, found->second.length))
        << what << ": length " << int{decoded.Length} << " (\"" << text << "\"), objdump "
        << found->second.length << " (\"" << found->second.text << "\")";
    EXPECT_EQ(AsObjdumpWritesIt(text, opcode), found->second.text)
        << what << ": \"" << text << "\" is not what objdump writes";
  }
}

}  // namespace
}  // namespace gbtrox
