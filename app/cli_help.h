// What gbtrox-cli --help prints, written as GNU tools write theirs, and the
// pieces of it the usage lines share.
#pragma once

#include <string>
#include <string_view>

namespace gbtrox::cli {

// The values --syntax takes, as the parser and the help know them:
// "gas|sdas", from the list of dialects.
std::string SyntaxChoices();

// The usage lines, the first "Usage: PROGRAM ...", the others "  or:  ...".
std::string UsageLines(std::string_view program);

// The whole of --help: usage, what the program does, the options in groups
// with their argument names, the exit statuses, examples, where the source
// is and where bugs go.
std::string HelpText();

}  // namespace gbtrox::cli
