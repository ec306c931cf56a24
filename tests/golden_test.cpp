// Every case of tests/golden is run through the built gbtrox-cli and each of
// its outputs compared byte for byte with the file written for it by hand
// from the instruction tables and the formats (never by this program).
//
// A case is NAME.flags, one line: the options and the ROM as they follow
// gbtrox-cli on a command line; or NAME.gb beside NAME.lst with no NAME.flags,
// the listing with every column. What the case must give:
//   NAME.lst      the listing; the test adds NAME.lst as the output operand
//   NAME.s        the source (--syntax); the test adds NAME.s
//   NAME.asm      the source of --syntax rgbds; the test adds NAME.asm
//   NAME.txt      standard output (--header), with no output operand
//   NAME.out.sym  the written .sym: the flags say --write-sym NAME.out.sym
//   NAME.err      standard error, when the case pins it
// The run happens in a folder of its own holding copies of the files the
// flags name, so the header names the ROM as the flags give it and nothing
// the run writes can land on a golden file. NAME.disabled holds why a case
// is skipped for now (the fault it shows); such a case still runs, and once
// it gives its files the test says to enable it again.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kGoldenDir = GBTROX_GOLDEN_DIR;

// The main outputs, one per case, and how the run hands each over.
struct OutputKind {
  const char* extension;
  bool is_operand;  // written to a file named on the command line, else standard output
};
constexpr OutputKind kMainOutputs[] = {
    {".lst", true}, {".s", true}, {".asm", true}, {".txt", false}};
constexpr const char* kWrittenSym = ".out.sym";
constexpr const char* kStandardError = ".err";

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

// Control bytes shown so that a CR or a missing line end can be seen.
std::string Visible(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out += c;
    }
  }
  return out;
}

std::string LineAt(const std::string& text, std::size_t at) {
  if (at >= text.size()) return "(end of file)";
  const std::size_t end = text.find('\n', at);
  return text.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

// The first line (counted from 1) where the two differ, both sides shown.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  std::size_t at = 0;
  for (std::size_t line = 1;; ++line) {
    const std::string want = LineAt(expected, at);
    const std::string got = LineAt(actual, at);
    if (want != got) {
      return "line " + std::to_string(line) + " differs:\n  expected \"" + Visible(want) +
             "\"\n  actual   \"" + Visible(got) + "\"";
    }
    if (at >= expected.size()) return "no difference";
    at += want.size();
  }
}

struct CaseFiles {
  std::string name;
  std::vector<std::string> arguments;  // the flags, or the ROM alone
};

// Named in test output by the case's name.
void PrintTo(const CaseFiles& files, std::ostream* out) { *out << files.name; }

std::vector<CaseFiles> FindCases() {
  std::set<std::string> stems_with_flags;
  std::vector<CaseFiles> cases;
  for (const auto& entry : fs::directory_iterator(kGoldenDir)) {
    if (entry.path().extension() != ".flags") continue;
    const std::string name = entry.path().stem().string();
    std::string line;
    std::ifstream in(entry.path());
    std::getline(in, line);
    cases.push_back({name, Words(line)});
    stems_with_flags.insert(name);
  }
  for (const auto& entry : fs::directory_iterator(kGoldenDir)) {
    const fs::path& path = entry.path();
    const std::string stem = path.stem().string();
    if (path.extension() != ".gb" || stems_with_flags.count(stem) != 0) continue;
    if (fs::exists(fs::path(path).replace_extension(".lst"))) {
      cases.push_back({stem, {path.filename().string()}});
    }
  }
  std::sort(cases.begin(), cases.end(),
            [](const CaseFiles& a, const CaseFiles& b) { return a.name < b.name; });
  return cases;
}

bool NamesAGoldenFile(const std::string& word) {
  return !word.starts_with("-") && fs::is_regular_file(kGoldenDir / word);
}

// Runs gbtrox-cli in `dir` with these arguments, standard output and error
// into files there; returns the exit status (128 + N for signal N).
int RunCli(const fs::path& dir, const std::vector<std::string>& arguments) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out = ::open((dir / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open((dir / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::chdir(dir.c_str()) != 0) {
      ::_exit(126);
    }
    std::vector<char*> argv{const_cast<char*>(GBTROX_CLI_PATH)};
    for (const std::string& argument : arguments) {
      argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    ::execv(GBTROX_CLI_PATH, argv.data());
    ::_exit(127);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class Case : public ::testing::TestWithParam<CaseFiles> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/gbtrox-golden-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    work_ = pattern;
  }
  void TearDown() override { fs::remove_all(work_); }

  fs::path Expected(const std::string& extension) const {
    return kGoldenDir / (GetParam().name + extension);
  }

  // Runs the case; every output that is not its golden file, with where it
  // parts from it (none: the case holds).
  std::vector<std::string> Mismatches() const {
    const CaseFiles& files = GetParam();
    const OutputKind* main_output = nullptr;
    for (const OutputKind& kind : kMainOutputs) {
      if (!fs::exists(Expected(kind.extension))) continue;
      if (main_output != nullptr) return {files.name + " has two main outputs"};
      main_output = &kind;
    }
    if (main_output == nullptr) return {files.name + " has no .lst, .s, .asm or .txt"};

    std::vector<std::string> arguments = files.arguments;
    // The inputs the flags name, but never a file the run is to write.
    for (const std::string& word : arguments) {
      if (NamesAGoldenFile(word) && word != files.name + kWrittenSym) {
        fs::copy_file(kGoldenDir / word, work_ / word);
      }
    }
    const std::string output_name = files.name + main_output->extension;
    if (main_output->is_operand) arguments.push_back(output_name);

    const int status = RunCli(work_, arguments);
    const std::string errors = ReadFile(work_ / "stderr");
    if (status != 0) {
      return {"gbtrox-cli exited with " + std::to_string(status) + ": " + errors};
    }
    std::vector<std::string> mismatches;
    const auto compare = [&](const char* extension, const fs::path& actual_path) {
      if (!fs::exists(actual_path)) {
        mismatches.push_back("nothing was written for " + files.name + extension);
        return;
      }
      const std::string expected = ReadFile(Expected(extension));
      const std::string actual = ReadFile(actual_path);
      if (expected != actual) {
        mismatches.push_back(files.name + extension + ", " + FirstDifference(expected, actual));
      }
    };
    compare(main_output->extension,
            main_output->is_operand ? work_ / output_name : work_ / "stdout");
    if (fs::exists(Expected(kWrittenSym))) {
      compare(kWrittenSym, work_ / (files.name + kWrittenSym));
    }
    if (fs::exists(Expected(kStandardError))) compare(kStandardError, work_ / "stderr");
    return mismatches;
  }

  fs::path work_;
};

TEST_P(Case, Outputs) {
  const std::vector<std::string> mismatches = Mismatches();
  if (fs::exists(Expected(".disabled"))) {
    // A fault that has been mended shows here, so that its case is enabled again.
    if (mismatches.empty()) {
      ADD_FAILURE() << GetParam().name << " gives its files now: remove "
                    << Expected(".disabled").filename().string();
    } else {
      GTEST_SKIP() << ReadFile(Expected(".disabled"));
    }
    return;
  }
  for (const std::string& mismatch : mismatches) ADD_FAILURE() << mismatch;
}

// A name spelt wrongly would otherwise leave its file unread and its case
// passing: every file of the folder belongs to a case.
TEST(GoldenFolder, EveryFileBelongsToACase) {
  const std::vector<CaseFiles> cases = FindCases();
  ASSERT_GE(cases.size(), 3u) << "the golden folder " << kGoldenDir << " lost its cases";
  std::set<std::string> used;
  for (const CaseFiles& files : cases) {
    for (const char* extension :
         {".flags", ".lst", ".s", ".asm", ".txt", ".out.sym", ".err", ".disabled"}) {
      used.insert(files.name + extension);
    }
    for (const std::string& word : files.arguments) used.insert(word);
  }
  for (const auto& entry : fs::directory_iterator(kGoldenDir)) {
    const std::string file = entry.path().filename().string();
    EXPECT_TRUE(used.count(file) != 0) << file << " belongs to no case";
  }
}

std::string CaseName(const ::testing::TestParamInfo<CaseFiles>& info) {
  std::string name = info.param.name;
  std::replace_if(
      name.begin(), name.end(),
      [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; }, '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Golden, Case, ::testing::ValuesIn(FindCases()), CaseName);

}  // namespace
