// ParseAtLine in both modes: one table of received text and what comes out of it, one table of the
// whole vocabulary, and the receive buffer at its limit.
#include "smart/module/at_line_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/vezazodir/tools/row_name.h"

namespace tarvo::smart {
namespace {

AtReceiveBuffer Holding(std::string_view text) {
  AtReceiveBuffer buffer;
  EXPECT_EQ(
      AppendAtData(buffer, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())),
      0u);
  return buffer;
}

std::string Text(std::span<const uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

struct ParseRow {
  std::string name;
  AtMode mode;
  std::string received;
  std::optional<std::string> line;  // nullopt: no complete line
  int code;                         // 0: not recognised
  std::string parameter = "";
  int value = 0;
  std::string rest = "";
};

void PrintTo(const ParseRow& row, std::ostream* os) {
  *os << row.name;
}

constexpr AtMode kCmd = AtMode::kCommand;
constexpr AtMode kRes = AtMode::kResult;

const ParseRow kParseRows[] = {
    // Command mode: the panel as audio gateway.
    {"keypad", kCmd, "AT+CKPD=200\r", "AT+CKPD=200\r", 36, "200"},
    {"keypad-lower-case", kCmd, "at+ckpd=200\r", "at+ckpd=200\r", 36, "200"},
    {"keypad-quoted", kCmd, "AT+CKPD=\"200\"\r", "AT+CKPD=\"200\"\r", 36, "200"},
    {"keypad-empty", kCmd, "AT+CKPD=\r", "AT+CKPD=\r", 36, ""},
    {"keypad-30-characters", kCmd, "AT+CKPD=" + std::string(30, '7') + "\r",
     "AT+CKPD=" + std::string(30, '7') + "\r", 36, std::string(30, '7')},
    {"keypad-31-characters", kCmd, "AT+CKPD=" + std::string(31, '7') + "\r",
     "AT+CKPD=" + std::string(31, '7') + "\r", 0},
    {"speaker-gain-one-digit", kCmd, "AT+VGS=7\r", "AT+VGS=7\r", 30, "7", 7},
    {"speaker-gain-two-digits", kCmd, "AT+VGS=15\r", "AT+VGS=15\r", 30, "15", 15},
    {"speaker-gain-leading-zero", kCmd, "AT+VGS=08\r", "AT+VGS=08\r", 30, "08", 8},
    {"speaker-gain-three-digits", kCmd, "AT+VGS=123\r", "AT+VGS=123\r", 0},
    {"mic-gain-empty", kCmd, "AT+VGM=\r", "AT+VGM=\r", 0},
    {"mic-gain-not-a-digit", kCmd, "AT+VGM=1a\r", "AT+VGM=1a\r", 0},
    {"mic-gain-after-line-feed", kCmd, "\nAT+VGM=05\r", "\nAT+VGM=05\r", 28, "05", 5},
    {"leading-junk-skipped", kCmd, "\n12 xyzAT+CHUP\r", "\n12 xyzAT+CHUP\r", 12},
    {"letter-leaves-vocabulary", kCmd, "ATX\r", "ATX\r", 0},
    {"carriage-return-entry-needs-it", kCmd, "ATA1\r", "ATA1\r", 0},
    {"line-ends-inside-entry", kCmd, "AT+CK\r", "AT+CK\r", 0},
    {"parameter-ends-at-comma", kCmd, "AT+CHLD=1,2\r", "AT+CHLD=1,2\r", 9, "1"},
    {"parameter-ends-at-semicolon", kCmd, "ATD5551234;\r", "ATD5551234;\r", 2, "5551234"},
    {"parameter-after-parenthesis", kCmd, "AT+CMER=(3,0)\r", "AT+CMER=(3,0)\r", 19, "3"},
    {"parameter-ends-at-closing-parenthesis", kCmd, "AT+BRSF=(24)\r", "AT+BRSF=(24)\r", 33, "24"},
    {"line-feed-left-over", kCmd, "AT+VGS=08\r\n", "AT+VGS=08\r", 30, "08", 8, "\n"},
    {"first-of-two-lines", kCmd, "ATA\rAT+CHUP\r", "ATA\r", 1, "", 0, "AT+CHUP\r"},
    {"no-carriage-return-yet", kCmd, "AT+CKPD=200", std::nullopt, 0, "", 0, "AT+CKPD=200"},
    {"empty-buffer", kCmd, "", std::nullopt, 0},
    {"command-mode-takes-first-carriage-return", kCmd, "\r\nOK\r\n", "\r", 0, "", 0, "\nOK\r\n"},
    // Result mode: the panel as headset.
    {"ring", kRes, "\r\nRING\r\n", "RING\r", 6},
    {"ring-lower-case", kRes, "\r\nring\r\n", "ring\r", 6},
    {"ok-then-ring", kRes, "\r\nOK\r\n\r\nRING\r\n", "OK\r", 5, "", 0, "\r\nRING\r\n"},
    {"speaker-indication-colon", kRes, "\r\n+VGS:07\r\n", "+VGS:07\r", 31, "07", 7},
    {"speaker-indication-equals", kRes, "\r\n+VGS=12\r\n", "+VGS=12\r", 31, "12", 12},
    {"mic-indication", kRes, "\r\n+VGM=1\r\n", "+VGM=1\r", 29, "1", 1},
    {"mic-indication-three-digits", kRes, "\r\n+VGM:100\r\n", "+VGM:100\r", 0},
    {"junk-before-opening-pair", kRes, "xy\r\nOK\r\n", "OK\r", 5},
    {"closing-pair-incomplete", kRes, "\r\nOK\r", std::nullopt, 0, "", 0, "\r\nOK\r"},
    {"no-opening-pair", kRes, "OK\r\n", std::nullopt, 0, "", 0, "OK\r\n"},
    {"empty-line", kRes, "\r\n\r\n", "\r", 0},
    {"no-carrier-with-blank", kRes, "\r\nNO CARRIER\r\n", "NO CARRIER\r", 0},
    {"no-carrier", kRes, "\r\nNOCARRIER\r\n", "NOCARRIER\r", 35},
    {"cme-error-with-blank", kRes, "\r\n+CME ERROR: 3\r\n", "+CME ERROR: 3\r", 0},
    {"cme-error", kRes, "\r\n+CMEERROR: 3\r\n", "+CMEERROR: 3\r", 4},
    {"clip-quoted", kRes, "\r\n+CLIP: \"5551234\",129\r\n", "+CLIP: \"5551234\",129\r", 18, " "},
    {"result-line-feed-kept-for-next", kRes, "\r\nOK\r\n\r", "OK\r", 5, "", 0, "\r"},
};

class AtParseTable : public ::testing::TestWithParam<ParseRow> {};

TEST_P(AtParseTable, CutsAndRecognises) {
  const ParseRow& row = GetParam();
  AtReceiveBuffer buffer = Holding(row.received);
  const AtLine result = ParseAtLine(buffer, row.mode);
  ASSERT_EQ(result.line_found, row.line.has_value());
  if (row.line) {
    EXPECT_EQ(Text(result.Line()), *row.line);
  }
  EXPECT_EQ(result.recognised, row.code != 0);
  EXPECT_EQ(result.code, row.code);
  EXPECT_EQ(Text(result.Parameter()), row.parameter);
  EXPECT_EQ(result.value, row.value);
  EXPECT_EQ(Text(buffer.Held()), row.line ? row.rest : row.received);
}

INSTANTIATE_TEST_SUITE_P(Lines, AtParseTable, ::testing::ValuesIn(kParseRows), testing::RowName());

// Every entry of the vocabulary, in both modes and both cases, with a parameter where it takes one.
struct VocabularyRow {
  std::string entry;  // as the remote side writes it, without the line end
  int code;
};

const VocabularyRow kVocabularyRows[] = {
    {"ATA", 1},        {"ATD123", 2},      {"AT+CCWA=1", 7},    {"AT+CHLD=1", 9},  {"AT+CHUP", 12},
    {"AT+CIND?", 13},  {"AT+CIND=?", 15},  {"AT+CLIP=1", 17},   {"AT+CMER=3", 19}, {"AT+VTS=5", 21},
    {"AT+BINP=2", 22}, {"AT+BLDN", 24},    {"AT+BVRA=1", 25},   {"AT+NREC=0", 27}, {"AT+VGM=9", 28},
    {"AT+VGS=9", 30},  {"AT+BRSF=24", 33}, {"AT+CKPD=200", 36}, {"AT*ECAM=1", 37}, {"ERROR", 4},
    {"OK", 5},         {"RING", 6},        {"NOCARRIER", 35},   {"+CMEERROR", 4},  {"+CCWA:1", 8},
    {"+CHLD:1", 11},   {"+CIND:1", 14},    {"+CLIP:1", 18},     {"+CIEV:1", 20},   {"+BINP:1", 23},
    {"+BVRA:1", 26},   {"+VGM=9", 29},     {"+VGM:9", 29},      {"+VGS=9", 31},    {"+VGS:9", 31},
    {"+BSIR:1", 32},   {"+BRSF:1", 34},    {"*ECAM=1", 38},
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

TEST(AtVocabulary, EveryEntryInBothModesAndCases) {
  for (const VocabularyRow& row : kVocabularyRows) {
    for (const std::string& entry : {row.entry, Lower(row.entry)}) {
      AtReceiveBuffer command = Holding(entry + "\r");
      const AtLine as_command = ParseAtLine(command, AtMode::kCommand);
      EXPECT_TRUE(as_command.recognised) << entry;
      EXPECT_EQ(as_command.code, row.code) << entry;

      AtReceiveBuffer result = Holding("\r\n" + entry + "\r\n");
      const AtLine as_result = ParseAtLine(result, AtMode::kResult);
      EXPECT_TRUE(as_result.recognised) << entry;
      EXPECT_EQ(as_result.code, row.code) << entry;
      EXPECT_EQ(result.count, 0) << entry;
    }
  }
}

TEST(AtReceiveBuffer, FullBufferDropsTheOldestBytesSoANewLineGetsThrough) {
  AtReceiveBuffer buffer = Holding(std::string(kAtReceiveBufferSize, 'x'));
  EXPECT_FALSE(ParseAtLine(buffer, AtMode::kCommand).line_found);
  EXPECT_EQ(buffer.count, kAtReceiveBufferSize);  // a line that never ends stays

  const std::string_view command = "AT+VGS=7\r";
  EXPECT_EQ(AppendAtData(buffer, std::span(reinterpret_cast<const uint8_t*>(command.data()),
                                           command.size())),
            command.size());
  EXPECT_EQ(buffer.count, kAtReceiveBufferSize);
  const AtLine line = ParseAtLine(buffer, AtMode::kCommand);
  ASSERT_TRUE(line.line_found);
  EXPECT_EQ(line.line_length, kAtReceiveBufferSize);
  EXPECT_EQ(line.code, kAtSpeakerGainCommand);
  EXPECT_EQ(line.value, 7);
  EXPECT_EQ(buffer.count, 0);
}

TEST(AtReceiveBuffer, RunLongerThanTheBufferKeepsItsLastBytes) {
  AtReceiveBuffer buffer = Holding("ATA");
  std::vector<uint8_t> run(kAtReceiveBufferSize + 500, 'y');
  run.back() = '\r';
  EXPECT_EQ(AppendAtData(buffer, run), 503u);
  EXPECT_EQ(buffer.count, kAtReceiveBufferSize);
  EXPECT_EQ(buffer.bytes.front(), 'y');
  EXPECT_EQ(buffer.bytes.back(), '\r');
}

TEST(AtReceiveBuffer, LinesArrivingInPiecesAreTakenOneAtATime) {
  AtReceiveBuffer buffer = Holding("\r\n+VG");
  EXPECT_FALSE(ParseAtLine(buffer, AtMode::kResult).line_found);
  const std::string_view more = "S:03\r\n\r\nRING\r\n";
  AppendAtData(buffer, std::span(reinterpret_cast<const uint8_t*>(more.data()), more.size()));
  EXPECT_EQ(ParseAtLine(buffer, AtMode::kResult).code, kAtSpeakerGainResult);
  EXPECT_EQ(ParseAtLine(buffer, AtMode::kResult).code, kAtRing);
  EXPECT_FALSE(ParseAtLine(buffer, AtMode::kResult).line_found);
}

}  // namespace
}  // namespace tarvo::smart
