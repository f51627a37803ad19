#include "vezazodir/defs/packet_interpreter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/fakes/fake_user_dialogs.h"
#include "proto/frame.h"
#include "tests/support/hex.h"
#include "tests/vezazodir/defs/defs_test_support.h"
#include "vezazodir/defs/definition_loader.h"

namespace tarvo::vezazodir {
namespace {

using defs_test::ExactPacket;
using tarvo::testing::Bytes;

// One definition per shape the interpreter has to handle.
constexpr const char* kEvents = R"(% interpreter test set
#
43,01,"ONE_BYTE"
01,"Status"
#
43,02,"TWO_FIXED"
01,"A"
02,"B"
#
43,03,"TEXT"
04,"T",T
#
43,04,"BYTE_PREFIXED"
V,"Name",T
#
43,05,"WORD_PREFIXED"
W,"Data"
#
43,06,"STRUCT"
01,"Status"
S
{
02,"UUID"
01,"Flag"
}
#
43,07,"EMPTY_STRUCT"
S
#
43,08,"NO_PARAMS"
#
69,01,"IND_ONE"
01,"Port"
#
43,01,"DUPLICATE"
02,"Never"
#
43,09,"ZERO_SIZE"
00,"Nothing"
01,"B"
#
43,0B,"STATUS_THEN_NAME"
01,"Status"
V,"Name"
#
43,0C,"STRUCT_THEN_FIELD"
S
{
V,"Item",T
}
01,"Last"
)";

DefinitionSet Load(const char* text, DefinitionKind kind) {
  platform::FakeUserDialogs dialogs;
  DefinitionSet set = LoadDefinitionsFromText(text, kind, dialogs);
  EXPECT_TRUE(dialogs.records().empty());
  return set;
}

std::optional<std::string> Interpret(const DefinitionSet& set, const std::vector<uint8_t>& bytes) {
  const ExactPacket packet(bytes);
  return InterpretPacket(set, packet.span());
}

struct FrameRow {
  const char* name;
  uint8_t type;
  uint8_t opcode;
  const char* payload;
  std::optional<std::string> line;  // nullopt: not interpretable, the caller logs it raw
};

std::ostream& operator<<(std::ostream& out, const FrameRow& row) {
  return out << row.name;
}

class WellFormedFrames : public ::testing::TestWithParam<FrameRow> {};

TEST_P(WellFormedFrames, Interpret) {
  const FrameRow& row = GetParam();
  const DefinitionSet events = Load(kEvents, DefinitionKind::kEvent);
  EXPECT_EQ(Interpret(events, proto::MakeFrame(row.type, row.opcode, Bytes(row.payload))),
            row.line);
}

INSTANTIATE_TEST_SUITE_P(
    Values, WellFormedFrames,
    ::testing::Values(
        FrameRow{"one-byte-status", 0x43, 0x01, "00", "Rx: Event: ONE_BYTE, Status: 00"},
        FrameRow{"sizes-one-and-two", 0x43, 0x02, "01 02 03",
                 "Rx: Event: TWO_FIXED, A: 01, B: 0203"},
        FrameRow{"hex-is-upper-case", 0x43, 0x02, "ab cd ef",
                 "Rx: Event: TWO_FIXED, A: AB, B: CDEF"},
        FrameRow{"text-shows-control-bytes-as-dots", 0x43, 0x03, "41 42 0D 43",
                 "Rx: Event: TEXT, T: AB.C"},
        FrameRow{"text-printable-range-edges", 0x43, 0x03, "20 7E 7F 1F",
                 "Rx: Event: TEXT, T:  ~.."},
        FrameRow{"text-high-bytes-as-dots", 0x43, 0x03, "80 B0 FF 30", "Rx: Event: TEXT, T: ...0"},
        FrameRow{"byte-prefixed-value", 0x43, 0x04, "03 61 62 63",
                 "Rx: Event: BYTE_PREFIXED, Name: abc"},
        FrameRow{"byte-prefix-zero", 0x43, 0x04, "00", "Rx: Event: BYTE_PREFIXED, Name: "},
        FrameRow{"byte-prefix-beyond-payload", 0x43, 0x04, "05 61 62", std::nullopt},
        FrameRow{"word-prefix-three", 0x43, 0x05, "03 00 AA BB CC",
                 "Rx: Event: WORD_PREFIXED, Data: AABBCC"},
        FrameRow{"word-prefix-256-short", 0x43, 0x05, "00 01 AA AA AA", std::nullopt},
        FrameRow{"word-prefix-256-present", 0x43, 0x05, "00 01 AA*256",
                 "Rx: Event: WORD_PREFIXED, Data: " + std::string(512, 'A')},
        FrameRow{"word-prefix-cut-in-half", 0x43, 0x05, "03", std::nullopt},
        FrameRow{"structure-two-iterations", 0x43, 0x06, "00 02 0111 01 0222 00",
                 "Rx: Event: STRUCT, Status: 00, UUID: 0111, Flag: 01, UUID: 0222, Flag: 00"},
        FrameRow{"structure-count-zero", 0x43, 0x06, "00 00", "Rx: Event: STRUCT, Status: 00"},
        FrameRow{"structure-count-missing", 0x43, 0x06, "00", std::nullopt},
        FrameRow{"structure-iteration-short", 0x43, 0x06, "00 02 0111 01 02", std::nullopt},
        FrameRow{"structure-then-field", 0x43, 0x0C, "02 01 41 00 09",
                 "Rx: Event: STRUCT_THEN_FIELD, Item: A, Item: , Last: 09"},
        FrameRow{"structure-without-members-fails", 0x43, 0x07, "01", std::nullopt},
        FrameRow{"structure-without-members-empty-payload", 0x43, 0x07, "",
                 "Rx: Event: EMPTY_STRUCT"},
        FrameRow{"no-parameters-empty-payload", 0x43, 0x08, "", "Rx: Event: NO_PARAMS"},
        FrameRow{"no-parameters-with-payload", 0x43, 0x08, "00", std::nullopt},
        FrameRow{"empty-payload-shows-the-name-alone", 0x43, 0x02, "", "Rx: Event: TWO_FIXED"},
        FrameRow{"fixed-value-beyond-payload", 0x43, 0x02, "01 02", std::nullopt},
        FrameRow{"length-prefix-at-payload-end", 0x43, 0x0B, "00", std::nullopt},
        FrameRow{"zero-size-field", 0x43, 0x09, "07", "Rx: Event: ZERO_SIZE, Nothing: , B: 07"},
        FrameRow{"extra-bytes-after-the-last-field", 0x43, 0x01, "00 AA bb",
                 "Rx: Event: ONE_BYTE, Status: 00, Extra bytes: AABB"},
        FrameRow{"extra-bytes-after-a-structure", 0x43, 0x06, "00 01 0111 01 FE",
                 "Rx: Event: STRUCT, Status: 00, UUID: 0111, Flag: 01, Extra bytes: FE"},
        FrameRow{"indication-of-the-same-opcode", 0x69, 0x01, "05", "Rx: Event: IND_ONE, Port: 05"},
        FrameRow{"first-of-two-definitions-wins", 0x43, 0x01, "01",
                 "Rx: Event: ONE_BYTE, Status: 01"},
        FrameRow{"opcode-without-definition", 0x43, 0x0A, "00", std::nullopt},
        FrameRow{"type-without-definition", 0x52, 0x01, "00", std::nullopt},
        FrameRow{"largest-received-frame", 0x43, 0x05, "4B 01 11*331",
                 "Rx: Event: WORD_PREFIXED, Data: " + std::string(331 * 2, '1')}),
    defs_test::RowName());

TEST(InterpretPacket, MalformedPacketsAreNeverReadPastTheirEnd) {
  const DefinitionSet events = Load(kEvents, DefinitionKind::kEvent);
  struct Row {
    const char* name;
    const char* bytes;
    std::optional<std::string> line;
  } rows[] = {
      {"empty", "", std::nullopt},
      {"start-byte-only", "02", std::nullopt},
      {"type-and-opcode-only", "02 43 01", std::nullopt},
      {"length-low-byte-only", "02 43 01 01", std::nullopt},
      {"no-checksum", "02 43 01 01 00", std::nullopt},
      {"header-without-end-byte", "02 43 01 00 00 44", std::nullopt},
      {"length-says-more-than-present", "02 43 01 05 00 49 00 03", std::nullopt},
      {"length-says-less-than-present", "02 43 01 00 00 44 00 03", std::nullopt},
      {"end-byte-missing", "02 43 01 01 00 45 00", std::nullopt},
      {"largest-length-field", "02 43 05 FF FF 46 03 00 AA BB CC 03", std::nullopt},
      {"unknown-opcode-cut-short", "02 43 0A", std::nullopt},
      // The log shows sent packets decoded whether or not they are well formed; only the length
      // decides.
      {"wrong-checksum-still-decoded", "02 43 01 01 00 00 00 03",
       "Rx: Event: ONE_BYTE, Status: 00"},
      {"wrong-start-and-end-still-decoded", "FF 43 01 01 00 45 07 FF",
       "Rx: Event: ONE_BYTE, Status: 07"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Interpret(events, Bytes(row.bytes)), row.line);
  }
}

TEST(InterpretPacket, CommandSetLinesStartWithTheCommandPrefix) {
  const DefinitionSet commands = Load(
      "#\n52,26,\"RESET\"\n#\n52,0D,\"SPP_RELEASE_LINK\"\n"
      "01,\"Local port\"\n",
      DefinitionKind::kCommand);
  EXPECT_EQ(Interpret(commands, Bytes("02 52 26 00 00 78 03")), "Tx: Cmd: RESET");
  EXPECT_EQ(Interpret(commands, proto::MakeFrame(0x52, 0x0D, Bytes("01"))),
            "Tx: Cmd: SPP_RELEASE_LINK, Local port: 01");
  EXPECT_EQ(InterpretedLinePrefix(DefinitionKind::kCommand), "Tx: Cmd: ");
  EXPECT_EQ(InterpretedLinePrefix(DefinitionKind::kEvent), "Rx: Event: ");
}

TEST(InterpretPacket, EmptySetInterpretsNothing) {
  const DefinitionSet empty(DefinitionKind::kEvent);
  EXPECT_EQ(Interpret(empty, Bytes("02 43 00 01 00 44 00 03")), std::nullopt);
  EXPECT_EQ(Interpret(empty, Bytes("02 43 00 00 00 43 03")), std::nullopt);
}

TEST(InterpretPacket, ReusedLineIsOverwrittenAndEmptiedOnFailure) {
  const DefinitionSet events = Load(kEvents, DefinitionKind::kEvent);
  std::string line = "left over";
  const ExactPacket good(proto::MakeFrame(0x43, 0x01, Bytes("00")));
  EXPECT_TRUE(InterpretPacket(events, good.span(), line));
  EXPECT_EQ(line, "Rx: Event: ONE_BYTE, Status: 00");
  // Fails only after the prefix and the name have been written.
  const ExactPacket short_value(proto::MakeFrame(0x43, 0x02, Bytes("01")));
  EXPECT_FALSE(InterpretPacket(events, short_value.span(), line));
  EXPECT_EQ(line, "");
}

TEST(FindDefinition, FirstMatchOnTypeAndOpcode) {
  const DefinitionSet events = Load(kEvents, DefinitionKind::kEvent);
  const PacketDefinition* found = FindDefinition(events, Bytes("02 43 01"));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->name, "ONE_BYTE");
  ASSERT_NE(FindDefinition(events, 0x69, 0x01), nullptr);
  EXPECT_EQ(FindDefinition(events, 0x69, 0x01)->name, "IND_ONE");
  EXPECT_EQ(FindDefinition(events, 0x69, 0x02), nullptr);
  EXPECT_EQ(FindDefinition(events, Bytes("02 43")), nullptr);
  EXPECT_EQ(FindDefinition(DefinitionSet(DefinitionKind::kEvent), 0x43, 0x01), nullptr);
}

}  // namespace
}  // namespace tarvo::vezazodir
