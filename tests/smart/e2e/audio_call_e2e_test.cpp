// A call from the panel as audio gateway to a headset that velda-sim plays, over a pty: pairing as
// the gateway's machine does it, a call from "YES" that the headset answers with its button, a
// gain change each way and the hang-up from the headset's button; the status lines, the machine
// states and what the headset saw.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "proto/bd_address.h"
#include "smart/module/panel_app.h"
#include "smart/ui/panel_controller.h"
#include "tests/cli/velda_sim_process.h"
#include "tests/smart/e2e/panel_on_pty.h"

namespace tarvo::smart::testing {
namespace {

using tarvo::testing::SimStdin;
using tarvo::testing::VeldaSim;
using Lines = std::vector<std::string>;
using States = std::vector<uint8_t>;

// The headset answers RING with its button 100 ms later; it reports no gains of its own at first.
constexpr char kScenario[] = R"({
  "module": { "ports_to_open": 15 },
  "devices": [
    { "address": "00:1A:7D:DA:71:13", "name": "Headset", "class_of_device": "0x200404",
      "found_after_ms": 100,
      "services": [ { "uuid": "0x1108", "channel": 5, "name": "Headset",
                      "behaviour": { "type": "headset", "answer_ms": 100 } } ] }
  ]
})";
constexpr proto::BdAddress kHeadset{0x13, 0x71, 0xDA, 0x7D, 0x1A, 0x00};
constexpr uint8_t kHeadsetChannel = 5;

class AudioCallE2eTest : public PanelOnSimTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartSim("headset.json", kScenario)); }
};

TEST_F(AudioCallE2eTest, PairsCallsChangesGainsBothWaysAndHangsUp) {
  PanelOnPty& p = *panel_;
  PanelApp& app = p.app();

  // Inquiry, then the headset from the device combo.
  p.panel().InquiryClicked();
  ASSERT_TRUE(p.WaitUntilSettled());
  std::optional<std::size_t> entry;
  for (std::size_t i = 0; i < app.inquiry.device_count; ++i) {
    if (app.inquiry[i].address == kHeadset) entry = i;
  }
  ASSERT_TRUE(entry) << "the inquiry did not find the headset";
  p.panel().controls().device = static_cast<int>(*entry);

  // Pairing: the service's channel is found, the link opened once and released again.
  std::size_t mark = p.lines().size();
  p.gateway_trail.Restart();
  ASSERT_TRUE(p.panel().AudioClicked(AudioButton::kStartPairing));
  // The machine is done at the SDAP confirm; the module ends the link and the ACL link after it,
  // and a call started before that would find the link still closing (status 0x22).
  ASSERT_TRUE(
      p.WaitFor([&] { return app.ag_state == 0 && !app.port_open[3] && app.acl_count == 0; }));
  ASSERT_TRUE(p.WaitUntilSettled());
  EXPECT_EQ(p.LinesFrom(mark, "***"), Lines{"*** Device successfully paired ***"});
  EXPECT_TRUE(IsSubsequence(p.gateway_trail.values(), {0, 1, 2, 3, 4, 5, 6, 7, 0}))
      << ::testing::PrintToString(p.gateway_trail.values());
  EXPECT_EQ(app.links[2].address, kHeadset);
  EXPECT_EQ(app.links[2].remote_port, kHeadsetChannel);
  EXPECT_TRUE(p.panel().controls().use_stored_device);

  // "YES" calls the stored headset; it rings, and the headset's button opens the audio link.
  mark = p.lines().size();
  p.gateway_trail.Restart();
  ASSERT_TRUE(p.panel().AudioClicked(AudioButton::kYes));
  ASSERT_TRUE(p.WaitFor([&] { return app.ag_state == 30; }));
  ASSERT_TRUE(p.WaitUntilSettled());
  EXPECT_TRUE(IsSubsequence(p.gateway_trail.values(), {0, 10, 11, 12, 13, 14, 15, 16, 30}))
      << ::testing::PrintToString(p.gateway_trail.values());
  EXPECT_EQ(p.LinesFrom(mark, "***"), Lines{"*** SPP Link established ***"});
  EXPECT_EQ(p.LinesFrom(mark, "Incoming Data"), Lines{"Incoming Data, LP:03 Data: AT+CKPD=200"});
  EXPECT_EQ(p.LinesFrom(mark, "SCO Link Established"),
            Lines{"SCO Link Established, Status, 00, 00:1a:7d:da:71:13"});
  EXPECT_TRUE(app.sco_active);
  EXPECT_TRUE(app.port_open[3]);

  // The headset sets its speaker; the panel takes the level and answers OK.
  mark = p.lines().size();
  ASSERT_TRUE(sim_->Command("gain 3 speaker 5"));
  ASSERT_TRUE(p.WaitFor([&] { return app.speaker_volume == 5; }));
  ASSERT_TRUE(p.WaitUntilSettled());
  EXPECT_EQ(p.LinesFrom(mark, "Incoming Data"), Lines{"Incoming Data, LP:03 Data: AT+VGS=05"});

  // The gateway's "Mic +" reports the new level to the headset.
  const uint8_t mic = app.mic_gain;
  ASSERT_TRUE(p.panel().AudioClicked(AudioButton::kGatewayMicUp));
  ASSERT_TRUE(p.WaitUntilSettled());
  EXPECT_EQ(app.mic_gain, mic + 1);
  // All the headset got so far were answers it expects: OK to its press and to its gain, no ERROR.
  const std::string headset = SimStateLine(p, *sim_, "headset, ");
  EXPECT_NE(headset.find("1 presses, 2 OK, 0 ERROR, speaker 5 mic " + std::to_string(mic + 1) +
                         ", audio on"),
            std::string::npos)
      << headset;
  EXPECT_EQ(app.ag_state, 30) << "a gain change leaves the call up";

  // The headset's button again hangs up: the audio link first, then the link.
  mark = p.lines().size();
  p.gateway_trail.Restart();
  ASSERT_TRUE(sim_->Command("button 3"));
  ASSERT_TRUE(p.WaitFor([&] { return app.ag_state == 0 && !app.port_open[3]; }));
  ASSERT_TRUE(p.WaitUntilSettled());
  EXPECT_TRUE(IsSubsequence(p.gateway_trail.values(), {30, 31, 32, 33, 0}))
      << ::testing::PrintToString(p.gateway_trail.values());
  EXPECT_EQ(p.LinesFrom(mark, "SCO Link Released"),
            Lines{"SCO Link Released, Status:00 Reason:16"});
  EXPECT_EQ(p.LinesFrom(mark, "SPP Link Released"), Lines{"SPP Link Released LP:03, Reason:16"});
  EXPECT_EQ(p.LinesFrom(mark, "***"), Lines{});
  EXPECT_FALSE(app.sco_active);
}

}  // namespace
}  // namespace tarvo::smart::testing
