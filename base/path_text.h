// File names as messages show them: a name can hold any byte but "/" and
// NUL, and the bytes that steer a terminal must not reach it raw.
#pragma once

#include <string>
#include <string_view>

namespace gbtrox {

// The name with every control character (C0, DEL, C1), every byte that is
// not part of valid UTF-8, and the backslash written as an escape: \e \r \n
// \t \\ or \xHH. Printable ASCII and valid UTF-8 letters stay as they are.
std::string EscapeControlBytes(std::string_view name);

// The escaped name between double quotes; a double quote inside is \".
std::string QuotedName(std::string_view name);

// A file name as a shell command line takes it: as it is when it holds only
// letters, digits and . _ / - +, else between single quotes (a single quote
// inside as '\'').
std::string ShellWord(std::string_view name);

}  // namespace gbtrox
