// The format interpreter: what each descriptor writes, where a record ends
// when its values are used up, the closing backslash, and the formats that
// are programming errors. The number fields themselves have their own tables
// in number_format_test.cc; here they only have to land in the right place.
#include "common/record_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tevol {
namespace {

std::string Bytes(std::string_view format, std::initializer_list<FormatArg> args) {
  return BuildRecord(format, args).bytes;
}

TEST(RecordFormat, TheCalculatorsRowAndListingFormats) {
  EXPECT_EQ(Bytes("(' ',2X,A6,1X,2E10.3,E10.2,E10.3)",
                  {std::string_view("I-123"), 1.0e-5f, 2.5e-6f, 0.0252f, -7.3e-6f}),
            "    I-123   .100E-04  .250E-05   .25E-01 -.730E-05");
  EXPECT_EQ(Bytes("(I3,')  ',A6,E10.3)", {std::int32_t{40}, std::string_view("Cs-137"), 1.0e-5f}),
            " 40)  Cs-137  .100E-04");
  EXPECT_EQ(Bytes("(' ',34X,'Total',E10.3)", {0.125f}),
            std::string(35, ' ') + "Total  .125E+00");
}

TEST(RecordFormat, EndsBeforeTheFirstDescriptorThatFindsNoValue) {
  const char* listing = "(I3,')  ',A6,F9.1,2X,F9.2,3X,F6.3,3X,F6.3)";
  // One input of four: the skip after it is not written, nor anything after.
  EXPECT_EQ(Bytes(listing, {std::int32_t{1}, std::string_view("H-3"), 160.0f}),
            "  1)     H-3    160.0");
  EXPECT_EQ(Bytes(listing, {std::int32_t{1}, std::string_view("H-3"), 160.0f, 2.5f, 0.5f, 1.0f}),
            "  1)     H-3    160.0       2.50     .500    1.000");
  // A repeat count stops in the middle.
  EXPECT_EQ(Bytes("(3I3,'x')", {std::int32_t{1}, std::int32_t{2}}), "  1  2");
  // Literals and skips before the next value-taking descriptor are written.
  EXPECT_EQ(Bytes("(I3,' end',2X,'.')", {std::int32_t{1}}), "  1 end  .");
  EXPECT_EQ(Bytes("(I3,I3,' end')", {std::int32_t{1}}), "  1");
  // No values at all: only the leading literals.
  EXPECT_EQ(Bytes("('ab',1X,'c',A,'d')", {}), "ab c");
  EXPECT_EQ(Bytes("()", {}), "");
}

TEST(RecordFormat, SkipsAreWrittenOnlyWhenTextFollows) {
  EXPECT_EQ(Bytes("(I3,5X)", {std::int32_t{7}}), "  7");
  EXPECT_EQ(Bytes("(I3,2X,3X,'a')", {std::int32_t{7}}), "  7     a");
  EXPECT_EQ(Bytes("(2X,A)", {std::string_view("b")}), "  b");
  EXPECT_EQ(Bytes("(4X)", {}), "");
}

TEST(RecordFormat, TextFields) {
  EXPECT_EQ(Bytes("(A)", {std::string_view("free width")}), "free width");
  EXPECT_EQ(Bytes("(A6,'|')", {std::string_view("Co-60")}), " Co-60|");
  EXPECT_EQ(Bytes("(A3,'|')", {std::string_view("Cs-137")}), "Cs-|");
  EXPECT_EQ(Bytes("(A0,'|')", {std::string_view("x")}), "|");
  EXPECT_EQ(Bytes("(2A4)", {std::string_view("ab"), std::string_view("cdefg")}), "  abcdef");
}

TEST(RecordFormat, LiteralsBlanksAndCase) {
  EXPECT_EQ(Bytes("('it''s',' ''q''')", {}), "it's 'q'");
  EXPECT_EQ(Bytes("( i 3 , ' a  b ' , f 6 . 2 , e10.3 )", {std::int32_t{5}, 2.5f, 0.5f}),
            "  5 a  b   2.50  .500E+00");
  // An unterminated format ends where the text ends.
  EXPECT_EQ(Bytes("(I3,'ab", {std::int32_t{5}}), "  5ab");
  EXPECT_EQ(Bytes("(I3", {std::int32_t{5}}), "  5");
  // Shift-JIS bytes pass through literals untouched, 0x5C trail bytes too.
  EXPECT_EQ(Bytes("('\x95\x5c\x8e\xa6')", {}), "\x95\x5c\x8e\xa6");
  // A zero repeat count takes nothing.
  EXPECT_EQ(Bytes("(0I3,'x',I2)", {std::int32_t{4}}), "x 4");
}

TEST(RecordFormat, ClosingBackslashKeepsTheRecordOpen) {
  Record r = BuildRecord("(' Name = ',\\)", {});
  EXPECT_EQ(r.bytes, " Name = ");
  EXPECT_TRUE(r.prompt);
  EXPECT_FALSE(BuildRecord("(' x')", {}).prompt);
  // A backslash after a descriptor the values do not reach is never met.
  EXPECT_FALSE(BuildRecord("(I3,\\)", {}).prompt);
  EXPECT_TRUE(BuildRecord("(I3,\\)", {std::int32_t{1}}).prompt);
}

TEST(RecordFormat, SameTextAtAnotherAddressOrNewTextAtTheSameAddress) {
  std::string a = "(I3,'a')";
  std::string b = a;  // same text, another address
  EXPECT_EQ(Bytes(a, {std::int32_t{1}}), "  1a");
  EXPECT_EQ(Bytes(b, {std::int32_t{2}}), "  2a");
  a[5] = 'z';  // same address and length, other text
  EXPECT_EQ(Bytes(a, {std::int32_t{1}}), "  1z");
  a.replace(1, 2, "I4");
  EXPECT_EQ(Bytes(a, {std::int32_t{1}}), "   1z");
}

TEST(RecordFormat, ManyDistinctFormats) {
  // More formats than any calculator has, each used twice.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 300; ++i) {
      std::string format = "(I3,'" + std::to_string(i) + "',A)";
      EXPECT_EQ(Bytes(format, {std::int32_t{round}, std::string_view("z")}),
                "  " + std::to_string(round) + std::to_string(i) + "z")
          << format;
    }
  }
}

TEST(RecordFormat, LongRecords) {
  std::string long_text(5000, 'q');
  std::string r = Bytes("(300X,A,2X,A,E10.3)", {std::string_view(long_text), std::string_view("e"), 1.0f});
  EXPECT_EQ(r, std::string(300, ' ') + long_text + "  e  .100E+01");
  std::string literal(3000, 'L');
  EXPECT_EQ(Bytes("('" + literal + "',I2)", {std::int32_t{9}}), literal + " 9");
  EXPECT_EQ(Bytes("(20I4)", {std::int32_t{1}, std::int32_t{2}}), "   1   2");
}

using RecordFormatDeathTest = ::testing::Test;

TEST(RecordFormatDeathTest, ProgrammingErrorsAbort) {
  EXPECT_DEATH(BuildRecord("I3", {std::int32_t{1}}), "");          // no opening parenthesis
  EXPECT_DEATH(BuildRecord("", {}), "");
  EXPECT_DEATH(BuildRecord("(I3)", {1.0f}), "");                   // wrong kind
  EXPECT_DEATH(BuildRecord("(A)", {std::int32_t{1}}), "");
  EXPECT_DEATH(BuildRecord("(E10.3)", {std::string_view("x")}), "");
  EXPECT_DEATH(BuildRecord("(I)", {std::int32_t{1}}), "");         // no width
  EXPECT_DEATH(BuildRecord("(F)", {1.0f}), "");
  EXPECT_DEATH(BuildRecord("(F9.)", {1.0f}), "");                  // no places after the point
  EXPECT_DEATH(BuildRecord("('a',X)", {}), "");                    // X without a count
  EXPECT_DEATH(BuildRecord("(Q5)", {1.0f}), "");                   // no such descriptor
  EXPECT_DEATH(BuildRecord("(I3,F9.)", {std::int32_t{1}}), "");
}

TEST(RecordFormat, ErrorsThatTheValuesDoNotReachDoNotAbort) {
  // An unknown descriptor or a wrong kind aborts only when a value meets it.
  EXPECT_EQ(Bytes("(I3,Q5)", {std::int32_t{1}}), "  1");
  EXPECT_EQ(Bytes("(I3,I3)", {std::int32_t{1}}), "  1");
  EXPECT_EQ(Bytes("(I3,3)", {std::int32_t{1}}), "  1");
  // A malformed descriptor the record ends before is never read.
  EXPECT_EQ(Bytes("(I3,F9.,X)", {}), "");
  EXPECT_EQ(Bytes("(I3,I2,F9.)", {std::int32_t{1}}), "  1");
}

}  // namespace
}  // namespace tevol
