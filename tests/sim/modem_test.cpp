// The modem velda-sim --modem plays for the control panel's dial-up bridge: command mode, dialling,
// data, and how a call ends without DTR.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/fakes/fake_clock.h"
#include "sim/modem/modem.h"
#include "sim/remotes/at_lines.h"

namespace tarvo::sim {
namespace {

struct Step {
  int64_t after_ms;  // time that passes before the bytes arrive
  std::string in;
  std::string out;  // everything the modem answers
};

struct Row {
  const char* name;
  Modem::DataMode mode;
  std::vector<Step> steps;
};

class ModemDialogue : public ::testing::TestWithParam<Row> {};

TEST_P(ModemDialogue, AnswersAsAModemDoes) {
  platform::FakeClock clock;
  std::string out;
  Modem modem(
      clock, [&](std::span<const uint8_t> bytes) { out.append(bytes.begin(), bytes.end()); },
      GetParam().mode);
  for (const Step& step : GetParam().steps) {
    clock.Advance(platform::Millis{step.after_ms});
    out.clear();
    modem.Receive(AsBytes(step.in));
    EXPECT_EQ(out, step.out) << "after " << step.in;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, ModemDialogue,
    ::testing::Values(
        Row{"echo-until-ate0",
            Modem::DataMode::kEcho,
            {{0, "ATE0\r", "ATE0\r\r\nOK\r\n"}, {0, "AT\r", "\r\nOK\r\n"}}},
        Row{"dial-then-echo-data",
            Modem::DataMode::kEcho,
            {{0, "ATE0\r", "ATE0\r\r\nOK\r\n"},
             {0, "ATD*99#\r", "\r\nCONNECT 115200\r\n"},
             {10, std::string("PPP\x7e\x00", 5), std::string("PPP\x7e\x00", 5)}}},
        Row{"sink-takes-data-silently",
            Modem::DataMode::kSink,
            {{0, "ATE0\r", "ATE0\r\r\nOK\r\n"},
             {0, "atd123\r", "\r\nCONNECT 115200\r\n"},
             {10, "data", ""}}},
        Row{"at-in-a-stream-is-data",
            Modem::DataMode::kEcho,
            {{0, "ATE0\rATD1\r", "ATE0\r\r\nOK\r\n\r\nCONNECT 115200\r\n"},
             {10, "ATE0\r", "ATE0\r"}}},
        Row{"at-after-silence-ends-the-call",
            Modem::DataMode::kEcho,
            {{0, "ATE0\rATD1\r", "ATE0\r\r\nOK\r\n\r\nCONNECT 115200\r\n"},
             {1000, "ATE0\r", "\r\nOK\r\n"},
             {0, "x\r", ""}}},
        Row{"data-after-silence-is-still-data",
            Modem::DataMode::kEcho,
            {{0, "ATE0\rATD1\r", "ATE0\r\r\nOK\r\n\r\nCONNECT 115200\r\n"},
             {5000, "Axyz", "Axyz"}}},
        Row{"other-lines-are-ignored", Modem::DataMode::kEcho, {{0, "hello\r", "hello\r"}}}),
    [](const ::testing::TestParamInfo<Row>& row) {
      std::string name = row.param.name;
      for (char& c : name) c = c == '-' ? '_' : c;
      return name;
    });

TEST(Modem, HangUpSaysNoCarrierOnlyDuringACall) {
  platform::FakeClock clock;
  std::string out;
  Modem modem(clock,
              [&](std::span<const uint8_t> bytes) { out.append(bytes.begin(), bytes.end()); });
  modem.HangUp();
  EXPECT_EQ(out, "");
  modem.Receive(AsBytes("ATD1\r"));
  out.clear();
  modem.HangUp();
  EXPECT_EQ(out, "\r\nNO CARRIER\r\n");
  EXPECT_FALSE(modem.connected());
}

}  // namespace
}  // namespace tarvo::sim
