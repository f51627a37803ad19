// Every request the panel builds: the exact bytes and how they were split into writes, the break
// pulse in transparent mode and the waits that firmware versions ask for.
#include <functional>

#include <gtest/gtest.h>

#include "proto/hex_text.h"
#include "smart/module/command_builders.h"
#include "smart/module/data_senders.h"
#include "smart/module/service_records.h"
#include "tests/smart/panel_fixture.h"

namespace tarvo::smart::testing {
namespace {

struct BuilderRow {
  std::string name;
  std::function<void(PanelApp&)> send;
  std::vector<const char*> writes;  // hex, one string per write
};

class BuildersTest : public PanelFixture, public ::testing::WithParamInterface<BuilderRow> {};

PanelApp& Prepared(PanelApp& app) {
  app.links[0].address = {0x13, 0x71, 0xDA, 0x7D, 0x1A, 0x00};
  app.links[0].remote_port = 2;
  app.links[2].address = {1, 2, 3, 4, 5, 6};
  app.links[2].sco_parameter = 0x80;
  return app;
}

TEST_P(BuildersTest, WritesTheFrameInItsPieces) {
  ConnectQuiet();
  line.host().ClearWrites();
  GetParam().send(Prepared(app));
  std::vector<std::string> got;
  for (const auto& write : line.host().writes()) got.push_back(proto::FormatHexPairs(write));
  std::vector<std::string> want(GetParam().writes.begin(), GetParam().writes.end());
  EXPECT_EQ(got, want);
}

std::string Name(const ::testing::TestParamInfo<BuilderRow>& row) {
  std::string name = row.param.name;
  for (char& c : name) c = (c == '-') ? '_' : c;
  return name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, BuildersTest,
    ::testing::Values(
        BuilderRow{"empty-payload-two-writes", SendReadLocalName, {"02 52 03 00 00 55", "03"}},
        BuilderRow{"inquiry-limit-32",
                   [](PanelApp& a) {
                     a.inquiry_params = {10, 7, 0};
                     SendInquiry(a);
                   },
                   {"02 52 00 03 00 55", "0A 20 00", "03"}},
        BuilderRow{"write-local-name-abc",
                   [](PanelApp& a) {
                     a.local_name = {'a', 'b', 'c', 0};
                     a.local_name_length = 4;
                     SendWriteLocalName(a);
                   },
                   {"02 52 04 05 00 5B", "04 61 62 63 00", "03"}},
        BuilderRow{"volume-8",
                   [](PanelApp& a) {
                     a.speaker_volume = 8;
                     SendSetVolume(a);
                   },
                   {"02 52 60 01 00 B3", "88", "03"}},
        BuilderRow{"volume-15",
                   [](PanelApp& a) {
                     a.speaker_volume = 15;
                     SendSetVolume(a);
                   },
                   {"02 52 60 01 00 B3", "FF", "03"}},
        BuilderRow{"mute-mic-gain-0",
                   [](PanelApp& a) {
                     a.mic_gain = 0;
                     SendMuteMic(a);
                   },
                   {"02 52 5F 01 00 B2", "00", "03"}},
        BuilderRow{"clock-and-baud-115200",
                   SendSetClockAndBaudrate,
                   {"02 52 69 08 00 C3", "40 5D C6 00 00 C2 01 00", "03"}},
        BuilderRow{"default-audio-most-significant-first",
                   SendSetDefaultAudioConfig,
                   {"02 52 5B 02 00 AF", "02 00", "03"}},
        BuilderRow{"establish-link-record-0",
                   [](PanelApp& a) { SendEstablishLink(a, 1, 0); },
                   {"02 52 0A 08 00 64", "01 13 71 DA 7D 1A 00 02", "03"}},
        BuilderRow{"sdap-connect-record-0",
                   [](PanelApp& a) { SendSdapConnect(a, 0); },
                   {"02 52 32 06 00 8A", "13 71 DA 7D 1A 00", "03"}},
        BuilderRow{"sco-link-record-2",
                   [](PanelApp& a) { SendEstablishScoLink(a, 2); },
                   {"02 52 5D 08 00 B7", "01 02 03 04 05 06 80 00", "03"}},
        BuilderRow{"service-browse-dial-up",
                   [](PanelApp& a) { SendSdapServiceBrowse(a, 0x1103); },
                   {"02 52 35 02 00 89", "03 11", "03"}},
        BuilderRow{"service-request",
                   [](PanelApp& a) { SendSdapServiceRequest(a, 0x1108); },
                   {"02 52 1E 03 00 73", "01 08 11", "03"}},
        BuilderRow{"attribute-request",
                   [](PanelApp& a) {
                     SendSdapAttributeRequest(a, {1, 2, 3, 4}, 0x0004);
                   },
                   {"02 52 3F 07 00 98", "01 02 03 04 01 04 00", "03"}},
        BuilderRow{"enable-record-flag-first",
                   [](PanelApp& a) { SendEnableSdpRecord(a, 3, true); },
                   {"02 52 29 02 00 7D", "01 03", "03"}},
        BuilderRow{"ports-to-open-low-first",
                   [](PanelApp& a) {
                     a.ports_to_open = 0x0000000F;
                     SendSetPortsToOpen(a);
                   },
                   {"02 52 22 04 00 78", "0F 00 00 00", "03"}},
        BuilderRow{"force-master",
                   [](PanelApp& a) { SendForceMasterRole(a, true); },
                   {"02 52 1D 01 00 70", "01", "03"}},
        BuilderRow{"fixed-pin-without-zero",
                   [](PanelApp& a) {
                     a.pin = {'1', '2', '3', '4', 0};
                     a.pin_length = 4;
                     SendSetFixedPin(a);
                   },
                   {"02 52 17 05 00 6E", "04 31 32 33 34", "03"}},
        BuilderRow{"pin-answer",
                   [](PanelApp& a) {
                     const std::vector<uint8_t> pin{'0', '0'};
                     SendGetPin(a, {1, 2, 3, 4, 5, 6}, pin);
                   },
                   {"02 52 75 09 00 D0", "01 02 03 04 05 06 02 30 30", "03"}},
        BuilderRow{"no-patch-packet-sends-nothing",
                   [](PanelApp& a) { EXPECT_FALSE(SendWriteRomPatch(a, 0)); },
                   {}},
        BuilderRow{"spp-data-ab",
                   [](PanelApp& a) {
                     const std::vector<uint8_t> data{'A', 'B'};
                     SendSppData(a, 1, data);
                   },
                   {"02 52 0F 05 00 66", "01 02 00", "41 42", "03"}},
        BuilderRow{"nvs-write",
                   [](PanelApp& a) {
                     const std::vector<uint8_t> data{0xAA, 0xBB};
                     SendNvsWrite(a, 0x011F, data);
                   },
                   {"02 52 73 05 00 CA", "1F 01 02", "AA BB", "03"}},
        BuilderRow{"start-byte", SendStartByte, {"01"}}),
    Name);

TEST(ServiceRecords, HaveTheirLengthsAndPorts) {
  const std::size_t lengths[] = {76, 94, 88, 86};
  for (int k = 1; k <= 4; ++k) {
    const auto record = ServiceRecord(k);
    ASSERT_EQ(record.size(), lengths[k - 1]) << "service " << k;
    EXPECT_EQ(record[0], k);
    // The attribute list length covers the rest of the record.
    EXPECT_EQ(record[3] | (record[4] << 8), record.size() - 5) << "service " << k;
  }
  EXPECT_TRUE(ServiceRecord(5).empty());
}

class SendPacingTest : public PanelFixture {};

TEST_F(SendPacingTest, TransparentModeSendsABreakPulseAndPausesFirst) {
  ConnectQuiet();
  const uint32_t breaks_before = line.module().Counters()->breaks;
  app.TransparentMode = true;
  SendReadLocalName(app);
  EXPECT_TRUE(line.host().break_on());
  EXPECT_TRUE(SentBytes().empty());
  EXPECT_TRUE(app.Busy());
  Advance(100);
  EXPECT_FALSE(line.host().break_on());
  EXPECT_TRUE(SentBytes().empty()) << "the second 100 ms pause has not passed";
  Advance(99);
  EXPECT_TRUE(SentBytes().empty());
  Advance(1);
  EXPECT_EQ(SentBytes(), Hex("02 52 03 00 00 55 03"));
  EXPECT_EQ(line.module().Counters()->breaks, breaks_before + 1);
}

TEST_F(SendPacingTest, RecordStoresWaitOnlyForOldAndNewFirmware) {
  struct Row {
    uint16_t firmware;
    bool waits;
  };
  for (const Row row :
       {Row{212, false}, Row{211, false}, Row{500, false}, Row{210, true}, Row{501, true}}) {
    SCOPED_TRACE(row.firmware);
    ConnectQuiet();
    app.firmware_version = row.firmware;
    SendStoreSdpRecord(app, 1);
    SendReset(app);
    const auto frames = Sent();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].opcode, 0x31);
    EXPECT_EQ(frames.size(), row.waits ? 1u : 2u);
    if (row.waits) {
      Advance(799);
      EXPECT_TRUE(Sent().empty());
      Advance(1);
      ASSERT_EQ(Sent().size(), 1u);
    }
    app.Disconnect();
    line.host().Reopen();
  }
}

TEST_F(SendPacingTest, RawChunkThePortDoesNotTakeIsReportedNotRetriedForever) {
  ConnectQuiet();
  app.TransparentMode = true;
  app.spp_state = 10;
  app.transfer_chunk = {1, 2, 3, 4};
  line.host().LimitWrites(2);
  EXPECT_FALSE(SendSppData(app, 1, {}));
  EXPECT_EQ(Lines(),
            std::vector<std::string>{"*** Raw data not sent, the port took 2 of 4 bytes ***"});
}

TEST_F(SendPacingTest, RawDataOnAnOpenLinkIsShownAndWrittenUnframed) {
  ConnectQuiet();
  app.TransparentMode = true;
  app.spp_state = 5;
  const std::vector<uint8_t> data{'h', 'i'};
  EXPECT_TRUE(SendSppData(app, 1, data));
  EXPECT_EQ(SentBytes(), data);
  EXPECT_EQ(Lines(), std::vector<std::string>{"TX(RAW): hi"});
}

}  // namespace
}  // namespace tarvo::smart::testing
