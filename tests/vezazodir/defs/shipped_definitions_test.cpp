// The definition files shipped in data/: they load cleanly, describe every packet the two programs
// exchange, and decode real packets into the expected lines.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/fakes/fake_user_dialogs.h"
#include "proto/frame.h"
#include "proto/opcodes.h"
#include "tests/support/hex.h"
#include "tests/vezazodir/defs/defs_test_support.h"
#include "vezazodir/defs/definition_listing.h"
#include "vezazodir/defs/definition_loader.h"
#include "vezazodir/defs/packet_interpreter.h"

namespace tarvo::vezazodir {
namespace {

using defs_test::ExactPacket;
using tarvo::testing::Bytes;

std::filesystem::path DataFolder() {
  const char* source = std::getenv("TARVO_SOURCE_DIR");
  return std::filesystem::path(source != nullptr ? source : ".") / "data";
}

class ShippedDefinitions : public ::testing::Test {
 protected:
  static DefinitionSet LoadShipped(DefinitionKind kind) {
    platform::FakeUserDialogs dialogs;
    std::optional<DefinitionSet> set =
        LoadDefinitions(DataFolder() / DefinitionFileName(kind), kind, dialogs);
    EXPECT_TRUE(dialogs.records().empty()) << dialogs.records().front();
    return set ? std::move(*set) : DefinitionSet(kind);
  }

  static std::optional<std::string> Decode(const DefinitionSet& set, uint8_t type, uint8_t opcode,
                                           const char* payload) {
    const ExactPacket packet(proto::MakeFrame(type, opcode, Bytes(payload)));
    return InterpretPacket(set, packet.span());
  }

  DefinitionSet commands_ = LoadShipped(DefinitionKind::kCommand);
  DefinitionSet events_ = LoadShipped(DefinitionKind::kEvent);
};

TEST_F(ShippedDefinitions, LoadWithoutAnyMessage) {
  EXPECT_FALSE(commands_.empty());
  EXPECT_FALSE(events_.empty());
  platform::FakeUserDialogs dialogs;
  ListDefinitions(commands_, dialogs);
  ListDefinitions(events_, dialogs);
  UnloadDefinitions(commands_, dialogs);
  UnloadDefinitions(events_, dialogs);
  EXPECT_TRUE(dialogs.records().empty());
}

TEST_F(ShippedDefinitions, EveryExchangedPacketHasADefinitionNamedAfterItsOpcode) {
  // Requests the control panel builds, plus READ_NVS of the EEPROM viewer.
  const uint8_t requests[] = {0x00, 0x02, 0x03, 0x04, 0x05, 0x06, 0x0A, 0x0D, 0x0F, 0x11,
                              0x16, 0x17, 0x1A, 0x1D, 0x1E, 0x22, 0x23, 0x26, 0x27, 0x28,
                              0x29, 0x2A, 0x31, 0x32, 0x33, 0x35, 0x3F, 0x47, 0x4A, 0x4E,
                              0x5B, 0x5D, 0x5E, 0x5F, 0x60, 0x66, 0x69, 0x72, 0x73, 0x75};
  const uint8_t confirms[] = {0x00, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x0A, 0x0D, 0x0F,
                              0x11, 0x16, 0x17, 0x1A, 0x1D, 0x1E, 0x22, 0x23, 0x27, 0x28, 0x29,
                              0x2A, 0x2B, 0x2C, 0x31, 0x32, 0x33, 0x35, 0x3F, 0x47, 0x4A, 0x4E,
                              0x5B, 0x5D, 0x5E, 0x5F, 0x60, 0x62, 0x66, 0x69, 0x72, 0x73};
  const uint8_t indications[] = {0x01, 0x09, 0x0B, 0x0C, 0x0E, 0x10, 0x11, 0x25, 0x34,
                                 0x3D, 0x3E, 0x50, 0x51, 0x5D, 0x66, 0x73, 0x75};
  const struct {
    const DefinitionSet& set;
    uint8_t type;
    std::span<const uint8_t> opcodes;
  } groups[] = {
      {commands_, 0x52, requests}, {events_, 0x43, confirms}, {events_, 0x69, indications}};
  for (const auto& group : groups) {
    for (const uint8_t opcode : group.opcodes) {
      SCOPED_TRACE(::testing::Message() << "type " << int{group.type} << " opcode " << int{opcode});
      const PacketDefinition* definition = FindDefinition(group.set, group.type, opcode);
      ASSERT_NE(definition, nullptr);
      EXPECT_EQ(definition->name, proto::OpcodeName(opcode));
    }
  }
}

TEST_F(ShippedDefinitions, GoldenEventLines) {
  struct Row {
    const char* name;
    uint8_t type;
    uint8_t opcode;
    const char* payload;
    std::optional<std::string> line;
  } rows[] = {
      {"inquiry-confirm", 0x43, 0x00, "00", "Rx: Event: GAP_INQUIRY, Status: 00"},
      {"ready-with-version", 0x69, 0x25, "04 30 32 31 32", "Rx: Event: VELDA_READY, Version: 0212"},
      {"device-found", 0x69, 0x01, "56 34 12 78 9A BC 04 02 5A",
       "Rx: Event: GAP_DEVICE_FOUND, BD address: 563412789ABC, Class of device: 04025A"},
      {"remote-name", 0x43, 0x02, "00 11 22 33 44 55 66 05 50 68 6F 6E 65",
       "Rx: Event: GAP_REMOTE_DEVICE_NAME, Status: 00, BD address: 112233445566, Name: Phone"},
      {"incoming-data", 0x69, 0x10, "01 04 00 41 42 0D 0A",
       "Rx: Event: SPP_INCOMING_DATA, Local port: 01, Data: 41420D0A"},
      {"eeprom-block", 0x43, 0x72, "00 F0 00 04 41 42 43 44",
       "Rx: Event: READ_NVS, Status: 00, Address: F000, Data: 41424344"},
      {"service-browse", 0x43, 0x35, "00 01 02 03 01 11 05",
       "Rx: Event: SDAP_SERVICE_BROWSE, Status: 00, Unknown: 010203, UUID: 0111, Remote port: 05"},
      {"transparent-mode-left", 0x69, 0x11, "01",
       "Rx: Event: SPP_TRANSPARENT_MODE, Local port: 01"},
      {"acl-established", 0x69, 0x50, "66 55 44 33 22 11 04",
       "Rx: Event: GAP_ACL_ESTABLISHED, BD address: 665544332211, Status: 04"},
      {"patch-confirm", 0x43, 0x47, "01", "Rx: Event: WRITE_ROM_PATCH, Status: 01"},
      {"more-than-documented", 0x43, 0x0A, "00 01 FF",
       "Rx: Event: SPP_ESTABLISH_LINK, Status: 00, Local port: 01, Extra bytes: FF"},
      {"undocumented-indication-payload-is-raw", 0x69, 0x3E, "01", std::nullopt},
      {"name-read-failure-without-name-is-raw", 0x43, 0x03, "01", std::nullopt},
      {"request-is-not-an-event", 0x52, 0x00, "0A 20 00", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Decode(events_, row.type, row.opcode, row.payload), row.line);
  }
  const ExactPacket confirm(Bytes("02 43 00 01 00 44 00 03"));
  EXPECT_EQ(InterpretPacket(events_, confirm.span()), "Rx: Event: GAP_INQUIRY, Status: 00");
}

TEST_F(ShippedDefinitions, GoldenCommandLines) {
  const std::string sdp_record =
      "00 00 0A 00 00 00 00 01 00 35 03 19 01 11 04 00 35 0C 35 03 19 00 01 35 05 19 03 00 08 01 "
      "05 00 35 03 19 02 10 06 00 35 09 09 6E 65 09 6A 00 09 00 01 09 00 35 08 35 06 19 01 11 09 "
      "00 01 00 01 25 05 43 4F 4D 31 00";
  std::string sdp_hex;
  for (const char c : sdp_record) {
    if (c != ' ') sdp_hex += c;
  }
  const std::string sdp_payload = "01 22 44 47 00 " + sdp_record;
  struct Row {
    const char* name;
    std::string packet;
    std::optional<std::string> line;
  } rows[] = {
      {"spp-data", "02 52 0F 05 00 66 01 02 00 41 42 03",
       "Tx: Cmd: SPP_SEND_DATA, Local port: 01, Data: 4142"},
      {"eeprom-read", "02 52 72 03 00 C7 00 00 F0 03",
       "Tx: Cmd: READ_NVS, Address: 0000, Count: F0"},
      {"reset", "02 52 26 00 00 78 03", "Tx: Cmd: RESET"},
      {"inquiry", "02 52 00 03 00 55 0A 20 00 03",
       "Tx: Cmd: GAP_INQUIRY, Inquiry parameters: 0A2000"},
      {"serial-port-record", "02 52 31 4C 00 CF " + sdp_payload + " 03",
       "Tx: Cmd: STORE_SDP_RECORD, Local port: 01, Authentication: 22, Encryption: 44, Record: " +
           sdp_hex},
      {"patch-packet-is-raw", "02 52 47 02 00 9B 12 34 03", std::nullopt},
      {"not-a-request", "02 43 00 01 00 44 00 03", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ExactPacket packet(Bytes(row.packet));
    EXPECT_EQ(InterpretPacket(commands_, packet.span()), row.line);
  }

  struct BuiltRow {
    const char* name;
    uint8_t opcode;
    const char* payload;
    const char* line;
  } built[] = {
      {"clock-and-baud-rate", 0x69, "40 5D C6 00 00 C2 01 00",
       "Tx: Cmd: SET_CLOCK_AND_BAUDRATE, Clock frequency: 405DC600, Baud rate: 00C20100"},
      {"service-request", 0x1E, "01 08 11", "Tx: Cmd: SDAP_SERVICE_REQUEST, UUID: 0811"},
      {"attribute-request", 0x3F, "00 00 01 00 01 04 00",
       "Tx: Cmd: SDAP_ATTRIBUTE_REQUEST, Record handle: 00000100, Attribute ID: 0400"},
      {"local-name", 0x04, "04 61 62 63 00", "Tx: Cmd: GAP_WRITE_LOCAL_NAME, Name: abc."},
      {"pin-reply", 0x75, "11 22 33 44 55 66 04 31 32 33 34",
       "Tx: Cmd: GAP_GET_PIN, BD address: 112233445566, PIN: 1234"},
      {"establish-link", 0x0A, "01 66 55 44 33 22 11 02",
       "Tx: Cmd: SPP_ESTABLISH_LINK, Local port: 01, BD address: 665544332211, Remote port: 02"},
      {"nvs-write", 0x73, "1F 01 02 AA BB", "Tx: Cmd: WRITE_NVS, Address: 1F01, Data: AABB"},
  };
  for (const BuiltRow& row : built) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(Decode(commands_, 0x52, row.opcode, row.payload), row.line);
  }
}

TEST_F(ShippedDefinitions, ListingOfTheCommandSetBeginsAsWritten) {
  platform::FakeUserDialogs dialogs;
  const std::string listing = ListDefinitions(commands_, dialogs, "\n");
  const std::string head =
      "GAP_INQUIRY - Opcode 0x00 REQ\n"
      "    ->Inquiry parameters - size(0x03)\n"
      "GAP_REMOTE_DEVICE_NAME - Opcode 0x02 REQ\n"
      "    ->BD address - size(0x06)\n";
  EXPECT_EQ(listing.substr(0, head.size()), head);
}

}  // namespace
}  // namespace tarvo::vezazodir
