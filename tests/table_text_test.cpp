// Each table row's operand form must agree with its texts: a row with an
// operand value stops its Before text where the value goes, a row without
// one holds a complete instruction. A row whose form was changed without its
// text (or the other way round) fails here by name, whatever its bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <regex>
#include <string>

#include "decoder/tables.h"

namespace gbtrox {
namespace {

std::string OpcodeName(int opcode) {
  char name[8];
  std::snprintf(name, sizeof name, "%02X", opcode);
  return name;
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool IsMnemonicField(std::string_view field) {
  static const std::regex mnemonic_field("^[a-z]{2,4} {1,3}$");
  return field.size() == 5 && std::regex_match(std::string(field), mnemonic_field);
}

// The places a value can follow: an operand separator, an opening
// parenthesis, the high page's "FF00+", a stack pointer's "sp+" or "sp,+",
// or the bare mnemonic field of five characters ("jp   ", "call ", "sub  ").
bool EndsWhereAValueGoes(std::string_view before) {
  if (IsMnemonicField(before)) return true;
  return EndsWith(before, ",") || EndsWith(before, "(") || EndsWith(before, "FF00+") ||
         EndsWith(before, "sp+") || EndsWith(before, "sp,+");
}

// A whole instruction: the bare mnemonic, or the mnemonic in its field of
// five and operands from the sixth character on, ending in neither a blank
// nor a place for a value.
bool IsCompleteText(std::string_view text) {
  static const std::regex bare_mnemonic("^[a-z]{2,4}$");
  if (text == "Undefined Opcode" || std::regex_match(std::string(text), bare_mnemonic)) return true;
  if (text.size() < 6 || !IsMnemonicField(text.substr(0, 5)) || text[5] == ' ') return false;
  return std::string_view(" ,(+").find(text.back()) == std::string_view::npos;
}

int Balance(std::string_view text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '(')) -
         static_cast<int>(std::count(text.begin(), text.end(), ')'));
}

TEST(PrimaryTable, EveryRowsFormAgreesWithItsText) {
  for (int opcode = 0; opcode < 0x100; ++opcode) {
    const OpcodeEntry& row = PrimaryTable[opcode];
    const std::string_view before = row.Before.view(), after = row.After.view();
    const std::string name =
        OpcodeName(opcode) + " (\"" + std::string(before) + "\", \"" + std::string(after) + "\")";
    switch (row.Form) {
      case OperandForm::Imm8:
      case OperandForm::Imm16:
      case OperandForm::Rel8:
        EXPECT_TRUE(EndsWhereAValueGoes(before))
            << name << " has an operand value, but its text does not end where the value goes";
        EXPECT_TRUE(before.size() >= 5 && IsMnemonicField(before.substr(0, 5)))
            << name << ": the mnemonic does not stand in a field of five";
        EXPECT_TRUE(after.empty() || after.front() == ')')
            << name << ": a value is followed by nothing or by a closing parenthesis";
        EXPECT_EQ(Balance(before) + Balance(after), 0) << name << ": parentheses do not pair";
        break;
      case OperandForm::NoOperand:
      case OperandForm::Skip8:
        EXPECT_TRUE(IsCompleteText(before))
            << name << " has no operand value, but its text is not a complete instruction";
        EXPECT_TRUE(after.empty()) << name << " has no operand value, so nothing follows one";
        EXPECT_EQ(Balance(before), 0) << name << ": parentheses do not pair";
        break;
      case OperandForm::CbPrefix:
        EXPECT_EQ(opcode, 0xCB) << name << ": only CB is the prefix";
        EXPECT_TRUE(before.empty() && after.empty()) << name << ": the prefix row has no text";
        break;
    }
  }
  EXPECT_EQ(PrimaryTable[0xCB].Form, OperandForm::CbPrefix) << "CB is the prefix";
}

TEST(CbTable, EveryTextIsACompleteInstruction) {
  for (int selector = 0; selector < 0x100; ++selector) {
    const std::string_view text = CbTable[selector].view();
    EXPECT_TRUE(IsCompleteText(text) && text.size() >= 6 && text != "Undefined Opcode")
        << "CB " << OpcodeName(selector) << " (\"" << std::string(text)
        << "\") is not a complete instruction";
  }
}

}  // namespace
}  // namespace gbtrox
