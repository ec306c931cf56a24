// Fuzzes the .sym reader: any bytes are read without a crash, as names or
// as an error naming the file and a line; the names read are written in
// their portable form and that file reads back to the same names at the
// same places.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "symbols/sym_file.h"
#include "symbols/symbol_table.h"

namespace {

// Parses the input, builds a table from it, writes that table as text, then parses the text again
// and compares the two tables. A SymError on the first parse is a normal end once its prefix is
// checked, but on the second it is a failure. Fail aborts so that the fuzzer records the input;
// being noreturn, it also lets the code after the second catch rely on a finished parse.
[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "sym_fuzzer: %s: %s\n", what, detail.c_str());
  std::abort();
}

// The empty check must come first, since front() on an empty view is undefined. "a.b_1" passes;
// "_a" and "1a" do not.
bool IsPortable(std::string_view name) {
  if (name.empty()) return false;
  const char first = name.front();
  if (!((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))) return false;
  for (const char c : name) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  gbtrox::SymFile file;
  try {
    file = gbtrox::ParseSymFile(text, "fuzz.sym");
  } catch (const gbtrox::SymError& error) {
    if (std::string_view(error.what()).substr(0, 9) != "fuzz.sym:") Fail("message", error.what());
    return 0;
  }
  const gbtrox::SymbolTable table(file, true, std::int64_t{1} << 23);
  for (const gbtrox::SymbolTable::Entry& entry : table.FileNames()) {
    if (!IsPortable(entry.name)) Fail("not portable", entry.name);
  }
  const std::string written = table.WriteSym();
  if (written.find('\r') != std::string::npos) Fail("a CR written", written);
  gbtrox::SymFile again;
  try {
    again = gbtrox::ParseSymFile(written, "written.sym");
  } catch (const gbtrox::SymError& error) {
    Fail("the written file does not read back", std::string(error.what()) + "\n" + written);
  }
  // Blocks are compared by count alone; names are also matched one by one below.
  if (again.names.size() != file.names.size() || again.blocks.size() != file.blocks.size()) {
    Fail("names lost in writing", written);
  }
  const gbtrox::SymbolTable reread(again, true, std::int64_t{1} << 23);
  for (const gbtrox::SymbolTable::Entry& entry : table.FileNames()) {
    bool found = false;
    for (const gbtrox::SymbolTable::Entry& other : reread.FileNames()) {
      // Searches by name and place, so the two tables may list their names in different orders.
      if (other.name == entry.name && other.place.WrittenBank() == entry.place.WrittenBank() &&
          other.place.address == entry.place.address) {
        found = true;
        break;
      }
    }
    if (!found) Fail("a name read back elsewhere", entry.name + "\n" + written);
  }
  return 0;
}
