#include "vezazodir/defs/definition_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fakes/fake_user_dialogs.h"
#include "tests/vezazodir/defs/defs_test_support.h"
#include "vezazodir/defs/definition_loader.h"

namespace tarvo::vezazodir {
namespace {

using defs_test::ErrorTexts;
using platform::FakeUserDialogs;
using platform::MessageIcon;

DefinitionSet Load(const std::string& text, DefinitionKind kind) {
  FakeUserDialogs dialogs;
  DefinitionSet set = LoadDefinitionsFromText(text, kind, dialogs);
  EXPECT_TRUE(dialogs.records().empty());
  return set;
}

TEST(ListDefinitions, EveryKindOfParameterWithIndents) {
  const DefinitionSet set = Load(
      "#\n52,3F,\"SDAP_ATTRIBUTE_REQUEST\"\n04,\"Record handle\"\nS\n{\n02,\"Attribute ID\"\n"
      "V,\"Text\",T\nW,\"Blob\"\n}\nV,\"Name\",T\nW,\"Data\"\n0a,\"Ten\",T\n#\n52,26,\"RESET\"\n",
      DefinitionKind::kCommand);
  FakeUserDialogs dialogs;
  EXPECT_EQ(ListDefinitions(set, dialogs, "\n"),
            "SDAP_ATTRIBUTE_REQUEST - Opcode 0x3F REQ\n"
            "    ->Record handle - size(0x04)\n"
            "    Struct iteration <n> times\n"
            "    {\n"
            "        ->Attribute ID - size(0x02)\n"
            "        ->Text - size(1 byte) (Next parm length)  Show as text\n"
            "        ->Blob - size(2 bytes) (Next parm length)\n"
            "    }\n"
            "    ->Name - size(1 byte) (Next parm length)  Show as text\n"
            "    ->Data - size(2 bytes) (Next parm length)\n"
            "    ->Ten - size(0x0A)  Show as text\n"
            "RESET - Opcode 0x26 REQ\n");
  EXPECT_TRUE(dialogs.records().empty());
}

TEST(ListDefinitions, ViewerLinesEndWithCrLf) {
  const DefinitionSet set =
      Load("#\n43,00,\"GAP_INQUIRY\"\n01,\"Status\"\n", DefinitionKind::kEvent);
  FakeUserDialogs dialogs;
  EXPECT_EQ(ListDefinitions(set, dialogs),
            "GAP_INQUIRY - Opcode 0x00 CFM\r\n    ->Status - size(0x01)\r\n");
}

TEST(ListDefinitions, TypeWordsDependOnTheSet) {
  const std::string types =
      "#\n52,01,\"A\"\n#\n72,02,\"B\"\n#\n43,03,\"C\"\n#\n69,04,\"D\"\n"
      "#\nff,05,\"E\"\n";
  FakeUserDialogs dialogs;
  EXPECT_EQ(ListDefinitions(Load(types, DefinitionKind::kCommand), dialogs, "\n"),
            "A - Opcode 0x01 REQ\nB - Opcode 0x02 RES\nC - Opcode 0x03 UNKNOWN TYPE\n"
            "D - Opcode 0x04 UNKNOWN TYPE\nE - Opcode 0x05 UNKNOWN TYPE\n");
  EXPECT_EQ(ListDefinitions(Load(types, DefinitionKind::kEvent), dialogs, "\n"),
            "A - Opcode 0x01 UNKNOWN TYPE\nB - Opcode 0x02 UNKNOWN TYPE\nC - Opcode 0x03 CFM\n"
            "D - Opcode 0x04 IND\nE - Opcode 0x05 UNKNOWN TYPE\n");
}

TEST(ListDefinitions, StructureWithoutMembersEndsThatDefinitionOnly) {
  const std::string text =
      "#\n52,01,\"FIRST\"\n01,\"Before\"\nS\n{\n}\n01,\"Left out\"\n"
      "#\n52,02,\"SECOND\"\n01,\"Shown\"\nS\n";
  struct Row {
    const char* name;
    DefinitionKind kind;
    const char* type_word;
    const char* message;
  } rows[] = {
      {"command-set", DefinitionKind::kCommand, "REQ", "Error while showing command definitions"},
      {"event-set", DefinitionKind::kEvent, "UNKNOWN TYPE",
       "Error while showing event definitions"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeUserDialogs dialogs;
    const std::string word = row.type_word;
    EXPECT_EQ(ListDefinitions(Load(text, row.kind), dialogs, "\n"),
              "FIRST - Opcode 0x01 " + word +
                  "\n    ->Before - size(0x01)\n"
                  "SECOND - Opcode 0x02 " +
                  word + "\n    ->Shown - size(0x01)\n");
    EXPECT_EQ(ErrorTexts(dialogs, MessageIcon::kError),
              (std::vector<std::string>{row.message, row.message}));
  }
}

TEST(ListDefinitions, UnnamedRecordsAndEmptySet) {
  FakeUserDialogs dialogs;
  EXPECT_EQ(ListDefinitions(DefinitionSet(DefinitionKind::kCommand), dialogs), "");
  // A member closed by a brace right after its size keeps the default name.
  const DefinitionSet set = Load("#\n52,00,\"X\"\nS\n{\n01}\n}\n", DefinitionKind::kCommand);
  EXPECT_EQ(ListDefinitions(set, dialogs, "\n"),
            "X - Opcode 0x00 REQ\n    Struct iteration <n> times\n    {\n"
            "        ->Not in use - size(0x01)\n    }\n");
  EXPECT_TRUE(dialogs.records().empty());
}

TEST(ListingCaption, PerSet) {
  EXPECT_EQ(ListingCaption(DefinitionKind::kCommand), "Loaded command definitions");
  EXPECT_EQ(ListingCaption(DefinitionKind::kEvent), "Loaded event definitions");
}

}  // namespace
}  // namespace tarvo::vezazodir
