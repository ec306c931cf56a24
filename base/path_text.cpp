/*
 * Turns file names into text for messages and shell command lines. EscapeControlBytes walks a name
 * from the left, taking one byte or a whole UTF-8 character at a time, and QuotedName puts its
 * result between double quotes. ShellWord works on the raw name instead, so control bytes stay in
 * its result as they are.
 */
#include "base/path_text.h"

#include <cstdint>

namespace gbtrox {

namespace {

void AppendHexEscape(std::string& out, std::uint8_t byte) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

// The length of the valid UTF-8 sequence of a printable character at the
// start of text, or 0.
std::size_t PrintableUtf8Length(std::string_view text) {
  const auto lead = static_cast<std::uint8_t>(text[0]);
  std::size_t length = 0;
  std::uint32_t code = 0;
  // C0 and C1 could only start overlong forms, and leads above F4 only codes past 10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07u;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    // For C3 A9, 3 shifted left by 6 plus 29 hex gives E9.
    code = (code << 6) | (next & 0x3Fu);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  const bool c1_control = code >= 0x80 && code <= 0x9F;  // 0x9B alone is a CSI
  if (overlong || surrogate || c1_control || code > 0x10FFFF) return 0;
  return length;
}

}  // namespace

std::string EscapeControlBytes(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  while (!name.empty()) {
    const auto byte = static_cast<std::uint8_t>(name[0]);
    std::size_t taken = 1;
    if (byte >= 0x20 && byte < 0x7F) {
      if (byte == '\\') out += '\\';
      out += static_cast<char>(byte);
    } else if (byte == 0x1B) {
      out += "\\e";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (const std::size_t length = byte >= 0x80 ? PrintableUtf8Length(name) : 0;
               length > 0) {
      out.append(name.substr(0, length));
      taken = length;
    } else {
      // Only this byte is taken, so the next one is tried as a new start.
      AppendHexEscape(out, byte);
    }
    name.remove_prefix(taken);
  }
  return out;
}

std::string QuotedName(std::string_view name) {
  std::string out = "\"";
  for (const char c : EscapeControlBytes(name)) {
    // Backslashes are already doubled here, so the one added before a quote stays unambiguous.
    if (c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

std::string ShellWord(std::string_view name) {
  // An empty name is quoted too, or the word would vanish from the command line.
  const bool plain = !name.empty() && name.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789._/-+") == std::string_view::npos;
  if (plain) return std::string(name);
  std::string quoted = "'";
  // Closes the quotes, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
  for (const char c : name) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace gbtrox
