// The telnet layer of network serial ports: parser, negotiation answers, escaping and the COM port
// option's encodings, all without sockets.
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/com_port_option.h"
#include "platform/network_port_name.h"
#include "platform/telnet_codes.h"
#include "platform/telnet_encoding.h"
#include "platform/telnet_negotiation.h"
#include "platform/telnet_parser.h"
#include "tests/platform/serial_test_support.h"

namespace tarvo::platform {
namespace {

using namespace telnet;
using testing::RowName;
using Bytes = std::vector<uint8_t>;

// Writes every event as text; adjacent data runs merge, so any split of the input reads the same.
class Recorder : public TelnetSink {
 public:
  void OnData(std::span<const uint8_t> bytes) override {
    for (const uint8_t b : bytes) data_ += fmt::format("{:02X}", b);
  }
  void OnNegotiation(uint8_t verb, uint8_t option) override {
    Event(fmt::format("neg[{}:{}]", verb, option));
  }
  void OnSubnegotiation(uint8_t option, std::span<const uint8_t> payload) override {
    std::string text = fmt::format("sb[{}:", option);
    for (const uint8_t b : payload) text += fmt::format("{:02X}", b);
    Event(text + "]");
  }
  void OnCommand(uint8_t command) override { Event(fmt::format("cmd[{}]", command)); }
  std::string Text() {
    Event("");
    return text_;
  }

 private:
  void Event(const std::string& text) {
    if (!data_.empty()) text_ += "data[" + data_ + "]";
    data_.clear();
    text_ += text;
  }
  std::string data_;
  std::string text_;
};

struct ParserRow {
  std::string name;
  Bytes input;
  std::string events;
  uint32_t dropped = 0;
};

class TelnetParserTest : public ::testing::TestWithParam<ParserRow> {};

TEST_P(TelnetParserTest, SameEventsHoweverTheBytesAreCut) {
  const ParserRow& row = GetParam();
  // Whole, then cut in two at every position, then byte by byte.
  for (std::size_t cut = 0; cut <= row.input.size() + 1; ++cut) {
    TelnetParser parser;
    Recorder recorder;
    if (cut <= row.input.size()) {
      parser.Feed(std::span(row.input).first(cut), recorder);
      parser.Feed(std::span(row.input).subspan(cut), recorder);
    } else {
      for (const uint8_t b : row.input) parser.Feed(std::span(&b, 1), recorder);
    }
    EXPECT_EQ(recorder.Text(), row.events) << "cut at " << cut;
    EXPECT_EQ(parser.dropped(), row.dropped) << "cut at " << cut;
  }
}

Bytes Long(std::size_t payload) {
  Bytes bytes = {kIac, kSb, kComPortOption};
  bytes.insert(bytes.end(), payload, 0x41);
  bytes.insert(bytes.end(), {kIac, kSe, 0x42});
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TelnetParserTest,
    ::testing::Values(
        ParserRow{"plain-data", {0x01, 0x02, 0x03}, "data[010203]"},
        ParserRow{"doubled-iac-is-one-ff", {0x10, kIac, kIac, 0x11}, "data[10FF11]"},
        ParserRow{"only-ff", {kIac, kIac, kIac, kIac}, "data[FFFF]"},
        ParserRow{"negotiation-between-data",
                  {0x41, kIac, kWill, kBinary, 0x42, kIac, kDo, kComPortOption},
                  "data[41]neg[251:0]data[42]neg[253:44]"},
        ParserRow{"subnegotiation-with-doubled-iac",
                  {kIac, kSb, kComPortOption, 101, 0x00, 0x01, kIac, kIac, 0x00, kIac, kSe},
                  "sb[44:650001FF00]"},
        ParserRow{"empty-subnegotiation", {kIac, kSb, kComPortOption, kIac, kSe}, "sb[44:]"},
        ParserRow{"other-commands", {kIac, 241, 0x30, kIac, 243}, "cmd[241]data[30]cmd[243]"},
        ParserRow{"stray-se-is-ignored", {0x30, kIac, kSe, 0x31}, "data[3031]"},
        ParserRow{"oversized-subnegotiation-dropped", Long(TelnetParser::kMaxSubnegotiation + 1),
                  "data[42]", 1},
        ParserRow{"unfinished-subnegotiation-then-command",
                  {kIac, kSb, kComPortOption, 106, 0x10, kIac, kWill, kBinary, 0x55},
                  "neg[251:0]data[55]",
                  1}),
    RowName());

// The at-limit row's expected text is built here, where the payload bytes are known.
TEST(TelnetParser, SubnegotiationAtTheLimitIsDeliveredWhole) {
  TelnetParser parser;
  Recorder recorder;
  const Bytes input = Long(TelnetParser::kMaxSubnegotiation);
  parser.Feed(input, recorder);
  std::string payload;
  for (std::size_t i = 0; i < TelnetParser::kMaxSubnegotiation; ++i) payload += "41";
  EXPECT_EQ(recorder.Text(), "sb[44:" + payload + "]data[42]");
}

TEST(TelnetEncoding, EveryByteValueSurvivesEscapingAndParsing) {
  Bytes all;
  for (int repeat = 0; repeat < 3; ++repeat) {
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<uint8_t>(b));
  }
  Bytes wire;
  AppendEscaped(wire, all);
  EXPECT_EQ(wire.size(), all.size() + 3);  // one extra byte per 0xFF

  struct Collect : TelnetSink {
    void OnData(std::span<const uint8_t> bytes) override {
      data.insert(data.end(), bytes.begin(), bytes.end());
    }
    void OnNegotiation(uint8_t, uint8_t) override { ++other; }
    void OnSubnegotiation(uint8_t, std::span<const uint8_t>) override { ++other; }
    Bytes data;
    int other = 0;
  } collect;
  TelnetParser parser;
  // Cut in odd-sized pieces so some doubled 0xFF straddle two reads.
  for (std::size_t at = 0; at < wire.size(); at += 7) {
    parser.Feed(std::span(wire).subspan(at, std::min<std::size_t>(7, wire.size() - at)), collect);
  }
  EXPECT_EQ(collect.data, all);
  EXPECT_EQ(collect.other, 0);
}

TEST(ComPortOption, SpeedsWithFfBytesRoundTripThroughASubnegotiation) {
  for (const uint32_t speed : {9600u, 115200u, 0x0001C2FFu, 0xFFFFFFFFu, 0x00FF00FFu}) {
    Bytes wire;
    comport::AppendBaudRate(wire, comport::kSetBaudRate, speed);
    struct Take : TelnetSink {
      void OnData(std::span<const uint8_t>) override { ADD_FAILURE() << "data in a command"; }
      void OnNegotiation(uint8_t, uint8_t) override {}
      void OnSubnegotiation(uint8_t option, std::span<const uint8_t> payload) override {
        EXPECT_EQ(option, kComPortOption);
        ASSERT_FALSE(payload.empty());
        EXPECT_EQ(payload[0], comport::kSetBaudRate);
        got = comport::ReadBaudRate(payload.subspan(1));
      }
      std::optional<uint32_t> got;
    } take;
    TelnetParser parser;
    parser.Feed(wire, take);
    EXPECT_EQ(take.got, speed) << speed;
  }
  EXPECT_EQ(comport::ReadBaudRate(Bytes{1, 2, 3}), std::nullopt);
}

TEST(ComPortOption, SettingsBecomeTheCommandsAServerApplies) {
  LineSettings settings;
  settings.speed = 57600;
  settings.parity = Parity::kEven;
  settings.stop_bits = StopBits::kTwo;
  settings.rts_handshake = true;
  settings.dtr = false;
  Bytes wire;
  comport::AppendSettings(wire, settings);
  struct Take : TelnetSink {
    void OnData(std::span<const uint8_t>) override {}
    void OnNegotiation(uint8_t, uint8_t) override {}
    void OnSubnegotiation(uint8_t, std::span<const uint8_t> payload) override {
      commands.emplace_back(payload.begin(), payload.end());
    }
    std::vector<Bytes> commands;
  } take;
  TelnetParser parser;
  parser.Feed(wire, take);
  const std::vector<Bytes> expected = {
      {comport::kSetBaudRate, 0x00, 0x00, 0xE1, 0x00}, {comport::kSetDataSize, 8},
      {comport::kSetParity, comport::kParityEven},     {comport::kSetStopSize, comport::kStopTwo},
      {comport::kSetControl, comport::kFlowHardware},  {comport::kSetControl, comport::kDtrOff},
      // No RTS command: the handshake drives RTS.
  };
  EXPECT_EQ(take.commands, expected);
}

// --- negotiation ---

struct NegotiationRow {
  std::string name;
  std::vector<std::pair<uint8_t, uint8_t>> received;  // verb, option
  Bytes answers;
  bool binary_local;
  bool com_port_local;
  bool com_port_refused;
};

class TelnetNegotiationTest : public ::testing::TestWithParam<NegotiationRow> {};

// A client end that offered WILL BINARY, DO BINARY and WILL COM-PORT-OPTION.
TEST_P(TelnetNegotiationTest, AnswersOnlyChangesAndRefusesTheUnknown) {
  const NegotiationRow& row = GetParam();
  TelnetNegotiation negotiation({kBinary, kComPortOption}, {kBinary, kSuppressGoAhead});
  Bytes hello;
  negotiation.OfferLocal(kBinary, hello);
  negotiation.RequestRemote(kBinary, hello);
  negotiation.OfferLocal(kComPortOption, hello);
  ASSERT_EQ(hello, (Bytes{kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kComPortOption}));
  Bytes answers;
  for (const auto& [verb, option] : row.received) negotiation.OnNegotiation(verb, option, answers);
  EXPECT_EQ(answers, row.answers);
  EXPECT_EQ(negotiation.LocalEnabled(kBinary), row.binary_local);
  EXPECT_EQ(negotiation.LocalEnabled(kComPortOption), row.com_port_local);
  EXPECT_EQ(negotiation.LocalRefused(kComPortOption), row.com_port_refused);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TelnetNegotiationTest,
    ::testing::Values(NegotiationRow{"server-agrees-to-everything",
                                     {{kDo, kBinary}, {kWill, kBinary}, {kDo, kComPortOption}},
                                     {},
                                     true,
                                     true,
                                     false},
                      NegotiationRow{"server-refuses-com-port",
                                     {{kDo, kBinary}, {kDont, kComPortOption}},
                                     {},
                                     true,
                                     false,
                                     true},
                      NegotiationRow{"unknown-options-are-refused-once",
                                     {{kDo, 24}, {kWill, kEcho}, {kWont, kEcho}, {kDont, 24}},
                                     {kIac, kWont, 24, kIac, kDont, kEcho},
                                     false,
                                     false,
                                     false},
                      NegotiationRow{"server-offers-suppress-go-ahead",
                                     {{kWill, kSuppressGoAhead}, {kWill, kSuppressGoAhead}},
                                     {kIac, kDo, kSuppressGoAhead},
                                     false,
                                     false,
                                     false},
                      NegotiationRow{
                          "repeated-do-does-not-loop",
                          {{kDo, kComPortOption}, {kDo, kComPortOption}, {kDo, kComPortOption}},
                          {},
                          false,
                          true,
                          false},
                      NegotiationRow{"server-turns-binary-off-later",
                                     {{kDo, kBinary}, {kDont, kBinary}},
                                     {kIac, kWont, kBinary},
                                     false,
                                     false,
                                     false}),
    RowName());

// --- names ---

struct NameRow {
  std::string name;
  std::string input;
  std::optional<std::string> host;
  uint16_t port = 0;
};

class NetworkPortNameTest : public ::testing::TestWithParam<NameRow> {};

TEST_P(NetworkPortNameTest, Parses) {
  const NameRow& row = GetParam();
  SerialStatus error;
  const std::optional<NetworkPortName> parsed = ParseNetworkPortName(row.input, &error);
  if (!row.host) {
    EXPECT_FALSE(parsed);
    EXPECT_NE(error.message.find(row.input), std::string::npos) << error.message;
    EXPECT_NE(error.message.find("rfc2217://HOST:PORT"), std::string::npos) << error.message;
    return;
  }
  ASSERT_TRUE(parsed) << error.message;
  EXPECT_EQ(parsed->host, *row.host);
  EXPECT_EQ(parsed->port, row.port);
  // Formatting and parsing again gives the same address.
  const std::optional<NetworkPortName> again =
      ParseNetworkPortName(FormatNetworkPortName(parsed->host, parsed->port));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->host, parsed->host);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NetworkPortNameTest,
    ::testing::Values(NameRow{"host-name", "rfc2217://rack1:7001", "rack1", 7001},
                      NameRow{"upper-case-scheme", "RFC2217://rack1:1", "rack1", 1},
                      NameRow{"ipv4", "rfc2217://127.0.0.1:65535", "127.0.0.1", 65535},
                      NameRow{"ipv6-in-brackets", "rfc2217://[::1]:4000", "::1", 4000},
                      NameRow{"ipv6-without-brackets", "rfc2217://::1:4000", std::nullopt},
                      NameRow{"no-port", "rfc2217://rack1", std::nullopt},
                      NameRow{"port-zero", "rfc2217://rack1:0", std::nullopt},
                      NameRow{"port-too-large", "rfc2217://rack1:65536", std::nullopt},
                      NameRow{"port-not-a-number", "rfc2217://rack1:70a1", std::nullopt},
                      NameRow{"empty-host", "rfc2217://:7001", std::nullopt},
                      NameRow{"path-after-port", "rfc2217://rack1:7001/x", std::nullopt},
                      NameRow{"options-after-port", "rfc2217://rack1:7001?x=1", std::nullopt},
                      NameRow{"unclosed-bracket", "rfc2217://[::1:7001", std::nullopt},
                      NameRow{"other-scheme", "tcp://rack1:7001", std::nullopt}),
    RowName());

}  // namespace
}  // namespace tarvo::platform
