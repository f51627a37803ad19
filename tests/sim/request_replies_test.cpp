// Every request both programs send gets a confirm of the same opcode whose payload holds what they
// read, at the offsets they read it. One row per request (or per refusal worth knowing).
#include <gtest/gtest.h>

#include "sim/model/number_text.h"
#include "tests/sim/sim_host.h"

namespace tarvo::sim::testing {
namespace {

using proto::Opcode;

// The control panel's serial port record (local port 1, "COM1").
const std::vector<uint8_t> kSppRecord = *proto::ParseHexPairs(
    "01 22 44 47 00 00 00 0A 00 00 00 00 01 00 35 03 19 01 11 04 00 35 0C 35 03 19 00 01 35 05 "
    "19 03 00 08 01 05 00 35 03 19 02 10 06 00 35 09 09 6E 65 09 6A 00 09 00 01 09 00 35 08 35 "
    "06 19 01 11 09 00 01 00 01 25 05 43 4F 4D 31 00");

struct Step {
  Opcode opcode;
  std::vector<uint8_t> payload;
};

struct ReplyCase {
  const char* name;
  std::vector<Step> setup;  // sent first, their replies dropped
  Opcode opcode;
  std::vector<uint8_t> payload;
  std::vector<uint8_t> expect;  // the confirm's payload starts with these bytes
  std::size_t size;             // and holds at least this many
};

std::ostream& operator<<(std::ostream& out, const ReplyCase& c) {
  return out << c.name;
}

class RequestReplies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(RequestReplies, ConfirmCarriesWhatTheHostReads) {
  const ReplyCase& c = GetParam();
  SimHost host;
  for (const Step& step : c.setup) host.Exchange(step.opcode, step.payload, 3000);
  const Frame confirm = host.Confirm(c.opcode, c.payload);
  ASSERT_GE(confirm.payload.size(), c.expect.size()) << confirm.Describe();
  EXPECT_EQ(proto::FormatHexPairs(std::span(confirm.payload).first(c.expect.size())),
            proto::FormatHexPairs(c.expect))
      << confirm.Describe();
  EXPECT_GE(confirm.payload.size(), c.size) << confirm.Describe();
}

const Step kLinkToEcho{Opcode::SPP_ESTABLISH_LINK, Concat({{1}, Bytes(kEcho), {1}})};
const Step kSdapToEcho{Opcode::SDAP_CONNECT, Bytes(kEcho)};

INSTANTIATE_TEST_SUITE_P(
    Panel, RequestReplies,
    ::testing::Values(
        ReplyCase{"read-local-name",
                  {},
                  Opcode::GAP_READ_LOCAL_NAME,
                  {},
                  Concat({{0x00, 10}, {'T', 'a', 'r', 'v', 'o', ' ', 'S', 'i', 'm', 0}}),
                  12},
        ReplyCase{
            "write-local-name", {}, Opcode::GAP_WRITE_LOCAL_NAME, {4, 'a', 'b', 'c', 0}, {0}, 1},
        ReplyCase{"read-local-name-after-write",
                  {{Opcode::GAP_WRITE_LOCAL_NAME, {4, 'a', 'b', 'c', 0}}},
                  Opcode::GAP_READ_LOCAL_NAME,
                  {},
                  {0, 4, 'a', 'b', 'c', 0},
                  6},
        ReplyCase{"write-local-name-too-long",
                  {},
                  Opcode::GAP_WRITE_LOCAL_NAME,
                  Concat({{32}, std::vector<uint8_t>(31, 'x'), {0}}),
                  {0x12},
                  1},
        ReplyCase{"write-local-name-length-mismatch",
                  {},
                  Opcode::GAP_WRITE_LOCAL_NAME,
                  {9, 'a', 0},
                  {0x12},
                  1},
        ReplyCase{"read-local-bda",
                  {},
                  Opcode::GAP_READ_LOCAL_BDA,
                  {},
                  {0, 0x55, 0x44, 0x33, 0x22, 0x11, 0x00},
                  7},
        ReplyCase{"change-local-bdaddress",
                  {},
                  Opcode::CHANGE_LOCAL_BDADDRESS,
                  {1, 2, 3, 4, 5, 6},
                  {0},
                  1},
        ReplyCase{"read-local-bda-after-change",
                  {{Opcode::CHANGE_LOCAL_BDADDRESS, {1, 2, 3, 4, 5, 6}}},
                  Opcode::GAP_READ_LOCAL_BDA,
                  {},
                  {0, 1, 2, 3, 4, 5, 6},
                  7},
        ReplyCase{"set-scanmode-both", {}, Opcode::GAP_SET_SCANMODE, {0x01, 0x81}, {0}, 1},
        ReplyCase{"set-scanmode-bad-value", {}, Opcode::GAP_SET_SCANMODE, {0x02, 0x01}, {0x12}, 1},
        ReplyCase{
            "get-fixed-pin", {}, Opcode::GAP_GET_FIXED_PIN, {}, {0, 4, '0', '0', '0', '0'}, 6},
        ReplyCase{"set-fixed-pin", {}, Opcode::GAP_SET_FIXED_PIN, {4, '4', '3', '2', '1'}, {0}, 1},
        ReplyCase{"get-fixed-pin-after-set",
                  {{Opcode::GAP_SET_FIXED_PIN, {2, '4', '2'}}},
                  Opcode::GAP_GET_FIXED_PIN,
                  {},
                  {0, 2, '4', '2'},
                  4},
        ReplyCase{"restore-factory-settings",
                  {{Opcode::GAP_SET_FIXED_PIN, {2, '4', '2'}}},
                  Opcode::RESTORE_FACTORY_SETTINGS,
                  {},
                  {0},
                  1},
        ReplyCase{
            "pin-after-factory-restore",
            {{Opcode::GAP_SET_FIXED_PIN, {2, '4', '2'}}, {Opcode::RESTORE_FACTORY_SETTINGS, {}}},
            Opcode::GAP_GET_FIXED_PIN,
            {},
            {0, 4, '0', '0', '0', '0'},
            6},
        ReplyCase{"force-master-role", {}, Opcode::FORCE_MASTER_ROLE, {1}, {0}, 1},
        ReplyCase{"set-ports-to-open", {}, Opcode::SET_PORTS_TO_OPEN, {0x0F, 0, 0, 0}, {0}, 1},
        ReplyCase{"change-nvs-uart-speed", {}, Opcode::CHANGE_NVS_UART_SPEED, {7}, {0}, 1},
        ReplyCase{
            "change-nvs-uart-speed-bad-code", {}, Opcode::CHANGE_NVS_UART_SPEED, {11}, {0x12}, 1},
        ReplyCase{
            "store-class-of-device", {}, Opcode::STORE_CLASS_OF_DEVICE, {0x04, 0x02, 0x5A}, {0}, 1},
        ReplyCase{"store-sdp-record", {}, Opcode::STORE_SDP_RECORD, kSppRecord, {0, 0}, 1},
        ReplyCase{"store-sdp-record-second-slot",
                  {{Opcode::STORE_SDP_RECORD, kSppRecord}},
                  Opcode::STORE_SDP_RECORD,
                  kSppRecord,
                  {0, 1},
                  1},
        ReplyCase{"store-sdp-record-bad-length",
                  {},
                  Opcode::STORE_SDP_RECORD,
                  {1, 0x22, 0x44, 0x10, 0x00, 0x00, 0x00},
                  {0x12},
                  1},
        ReplyCase{"store-sdp-record-bad-element",
                  {},
                  Opcode::STORE_SDP_RECORD,
                  {1, 0x22, 0x44, 0x04, 0x00, 0x01, 0x00, 0x35, 0x09},
                  {0x12},
                  1},
        ReplyCase{"enable-sdp-record",
                  {{Opcode::STORE_SDP_RECORD, kSppRecord}},
                  Opcode::ENABLE_SDP_RECORD,
                  {1, 0},
                  {0, 0},
                  2},
        ReplyCase{"enable-missing-sdp-record", {}, Opcode::ENABLE_SDP_RECORD, {1, 3}, {0x12, 3}, 2},
        ReplyCase{"delete-sdp-records",
                  {{Opcode::STORE_SDP_RECORD, kSppRecord}},
                  Opcode::DELETE_SDP_RECORDS,
                  {},
                  {0},
                  1},
        ReplyCase{"write-operation-mode", {}, Opcode::WRITE_OPERATION_MODE, {0}, {0}, 1},
        ReplyCase{"set-event-filter", {}, Opcode::SET_EVENT_FILTER, {0}, {0}, 1},
        ReplyCase{
            "set-default-audio-config", {}, Opcode::SET_DEFAULT_AUDIO_CONFIG, {0x02, 0x00}, {0}, 1},
        ReplyCase{"get-default-audio-config",
                  {{Opcode::SET_DEFAULT_AUDIO_CONFIG, {0x02, 0x00}}},
                  Opcode::GET_DEFAULT_AUDIO_CONFIG,
                  {},
                  {0, 0x02, 0x00},
                  3},
        ReplyCase{"set-clock-and-baudrate",
                  {},
                  Opcode::SET_CLOCK_AND_BAUDRATE,
                  {0x40, 0x5D, 0xC6, 0x00, 0x00, 0xC2, 0x01, 0x00},
                  {0},
                  1},
        ReplyCase{"gap-mute-mic", {}, Opcode::GAP_MUTE_MIC, {1}, {0}, 1},
        ReplyCase{"gap-set-volume", {}, Opcode::GAP_SET_VOLUME, {0x88}, {0}, 1},
        ReplyCase{"enter-bluetooth-mode-when-running",
                  {},
                  Opcode::AWAIT_INITIALIZATION_EVENT,
                  {},
                  {0},
                  1},
        ReplyCase{
            "write-nvs", {}, Opcode::WRITE_NVS, {0x00, 0x10, 2, 0xAB, 0xCD}, {0, 0x00, 0x10, 2}, 4},
        ReplyCase{"sdap-connect", {}, Opcode::SDAP_CONNECT, Bytes(kEcho), {0}, 1},
        ReplyCase{"sdap-connect-absent", {}, Opcode::SDAP_CONNECT, Bytes(kAbsent), {0x04}, 1},
        ReplyCase{"sdap-disconnect", {kSdapToEcho}, Opcode::SDAP_DISCONNECT, {}, {0}, 1},
        ReplyCase{"sdap-disconnect-unconnected", {}, Opcode::SDAP_DISCONNECT, {}, {0x02}, 1},
        ReplyCase{"sdap-browse-serial-port",
                  {kSdapToEcho},
                  Opcode::SDAP_SERVICE_BROWSE,
                  {0x01, 0x11},
                  {0, 1, 15, 0, 0x01, 0x11, 1},
                  7},
        ReplyCase{"sdap-browse-dial-up",
                  {kSdapToEcho},
                  Opcode::SDAP_SERVICE_BROWSE,
                  {0x03, 0x11},
                  {0, 1, 11, 0, 0x03, 0x11, 2},
                  7},
        ReplyCase{"sdap-browse-missing-service",
                  {kSdapToEcho},
                  Opcode::SDAP_SERVICE_BROWSE,
                  {0x05, 0x11},
                  {0x24, 0, 0, 0, 0x05, 0x11, 0},
                  7},
        ReplyCase{"sdap-browse-unconnected",
                  {},
                  Opcode::SDAP_SERVICE_BROWSE,
                  {0x01, 0x11},
                  {0x02, 0, 0, 0, 0x01, 0x11, 0},
                  7},
        ReplyCase{"sdap-service-request-gateway",
                  {kSdapToEcho},
                  Opcode::SDAP_SERVICE_REQUEST,
                  {1, 0x12, 0x11},
                  {0, 1, 0x02, 0x00, 0x01, 0x00},
                  6},
        ReplyCase{"sdap-service-request-missing",
                  {kSdapToEcho},
                  Opcode::SDAP_SERVICE_REQUEST,
                  {1, 0x08, 0x11},
                  {0x24},
                  6},
        ReplyCase{"sdap-attribute-protocol-list",
                  {kSdapToEcho},
                  Opcode::SDAP_ATTRIBUTE_REQUEST,
                  {0x02, 0x00, 0x01, 0x00, 1, 0x04, 0x00},
                  *proto::ParseHexPairs("00 0E 00 35 0C 35 03 19 00 01 35 05 19 03 00 08 03"),
                  17},
        ReplyCase{"sdap-attribute-bad-handle",
                  {kSdapToEcho},
                  Opcode::SDAP_ATTRIBUTE_REQUEST,
                  {0x09, 0x00, 0x01, 0x00, 1, 0x04, 0x00},
                  {0x25, 0, 0},
                  3},
        ReplyCase{"spp-establish-link",
                  {},
                  Opcode::SPP_ESTABLISH_LINK,
                  Concat({{1}, Bytes(kEcho), {1}}),
                  {0, 1},
                  2},
        ReplyCase{"spp-establish-link-port-closed",
                  {},
                  Opcode::SPP_ESTABLISH_LINK,
                  Concat({{2}, Bytes(kEcho), {1}}),
                  {0x21, 2},
                  2},
        ReplyCase{"spp-establish-link-port-range",
                  {},
                  Opcode::SPP_ESTABLISH_LINK,
                  Concat({{31}, Bytes(kEcho), {1}}),
                  {0x20, 31},
                  2},
        ReplyCase{"spp-release-link", {kLinkToEcho}, Opcode::SPP_RELEASE_LINK, {1}, {0, 1}, 2},
        ReplyCase{"spp-release-link-none", {}, Opcode::SPP_RELEASE_LINK, {1}, {0x1F, 1}, 2},
        ReplyCase{
            "spp-send-data", {kLinkToEcho}, Opcode::SPP_SEND_DATA, {1, 2, 0, 'A', 'B'}, {0, 1}, 2},
        ReplyCase{
            "spp-send-data-no-link", {}, Opcode::SPP_SEND_DATA, {1, 2, 0, 'A', 'B'}, {0x1F, 1}, 2},
        ReplyCase{"spp-send-data-bad-count",
                  {kLinkToEcho},
                  Opcode::SPP_SEND_DATA,
                  {1, 5, 0, 'A'},
                  {0x12, 1},
                  2},
        ReplyCase{
            "spp-transparent-mode", {kLinkToEcho}, Opcode::SPP_TRANSPARENT_MODE, {1}, {0, 1}, 2},
        ReplyCase{"spp-transparent-no-link", {}, Opcode::SPP_TRANSPARENT_MODE, {1}, {0x1F, 1}, 2},
        ReplyCase{
            "spp-transparent-port-range", {}, Opcode::SPP_TRANSPARENT_MODE, {0}, {0x20, 0}, 2},
        ReplyCase{
            "spp-transparent-port-closed", {}, Opcode::SPP_TRANSPARENT_MODE, {5}, {0x21, 5}, 2},
        ReplyCase{"sco-establish",
                  {kLinkToEcho},
                  Opcode::GAP_ESTABLISH_SCO_LINK,
                  Concat({Bytes(kEcho), {0x80, 0}}),
                  Concat({{0}, Bytes(kEcho)}),
                  7},
        ReplyCase{"sco-establish-no-acl",
                  {},
                  Opcode::GAP_ESTABLISH_SCO_LINK,
                  Concat({Bytes(kEcho), {0x80, 0}}),
                  Concat({{0x02}, Bytes(kEcho)}),
                  7},
        ReplyCase{
            "sco-release",
            {kLinkToEcho, {Opcode::GAP_ESTABLISH_SCO_LINK, Concat({Bytes(kEcho), {0x80, 0}})}},
            Opcode::GAP_RELEASE_SCO_LINK,
            {},
            {0, 0x16},
            2},
        ReplyCase{"sco-release-none", {}, Opcode::GAP_RELEASE_SCO_LINK, {}, {0x02, 0}, 2},
        ReplyCase{"remote-name",
                  {},
                  Opcode::GAP_REMOTE_DEVICE_NAME,
                  Bytes(kEcho),
                  Concat({{0}, Bytes(kEcho), {5, 'P', 'h', 'o', 'n', 'e'}}),
                  13},
        ReplyCase{"remote-name-absent",
                  {},
                  Opcode::GAP_REMOTE_DEVICE_NAME,
                  Bytes(kAbsent),
                  Concat({{0x04}, Bytes(kAbsent), {0}}),
                  8},
        ReplyCase{"unimplemented-catalogue-opcode", {}, Opcode::HCI_COMMAND, {1, 2, 3}, {0x11}, 1}),
    RowName<ReplyCase>);

INSTANTIATE_TEST_SUITE_P(
    Workbench, RequestReplies,
    ::testing::Values(
        ReplyCase{"read-nvs-first-block",
                  {},
                  Opcode::READ_NVS,
                  {0x00, 0x00, 240},
                  {0, 0x00, 0x00, 240, 'V', 'E', 'L', 'D', 1, '0', '2', '1', '2'},
                  244},
        ReplyCase{
            "read-nvs-last-block", {}, Opcode::READ_NVS, {0xE0, 0x1F, 32}, {0, 0xE0, 0x1F, 32}, 36},
        ReplyCase{"read-nvs-past-the-end",
                  {},
                  Opcode::READ_NVS,
                  {0xF0, 0x1F, 32},
                  {0x12, 0xF0, 0x1F, 0},
                  4},
        ReplyCase{"read-nvs-after-write",
                  {{Opcode::WRITE_NVS, {0x00, 0x10, 2, 0xAB, 0xCD}}},
                  Opcode::READ_NVS,
                  {0x00, 0x10, 2},
                  {0, 0x00, 0x10, 2, 0xAB, 0xCD},
                  6},
        ReplyCase{"read-nvs-short-request", {}, Opcode::READ_NVS, {0x00, 0x00}, {0x12}, 4},
        ReplyCase{"write-rom-patch-global-part",
                  {},
                  Opcode::WRITE_ROM_PATCH,
                  std::vector<uint8_t>(16, 0),
                  {0x01},
                  1},
        ReplyCase{"write-rom-patch-short-global-part",
                  {},
                  Opcode::WRITE_ROM_PATCH,
                  std::vector<uint8_t>(15, 0),
                  {0x80},
                  1}),
    RowName<ReplyCase>);

}  // namespace
}  // namespace tarvo::sim::testing
