// The panel as headset of a phone that velda-sim plays (`audio-gateway` behaviour), over a pty:
// "Pairing Mode" stores the phone when it connects, its RING is answered with "Hook on/off" and
// the audio link opens, gains cross each way, the next press closes the audio link, and after the
// phone ended the link "Hook on/off" calls the stored phone back.
#include <gtest/gtest.h>

#include <memory>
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

constexpr char kScenario[] = R"({
  "module": { "ports_to_open": 15 },
  "devices": [
    { "address": "00:0B:CE:05:66:A1", "name": "Phone", "class_of_device": "0x5A020C",
      "services": [ { "uuid": "0x1112", "channel": 7, "name": "Voice Gateway",
                      "behaviour": { "type": "audio-gateway" } } ] }
  ]
})";
const std::string kPhoneText = "00:0B:CE:05:66:A1";
constexpr proto::BdAddress kPhone{0xA1, 0x66, 0x05, 0xCE, 0x0B, 0x00};
constexpr uint8_t kPhoneChannel = 7;

class HeadsetE2eTest : public PanelOnSimTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(StartSim("phone.json", kScenario)); }
};

TEST_F(HeadsetE2eTest, StoresThePhoneAnswersItsRingExchangesGainsAndCallsItBack) {
  PanelOnPty& p = *panel_;
  PanelApp& app = p.app();

  // "Pairing Mode": the phone's connection stores it and the headset reports its levels.
  p.panel().PairingModeClicked(true);
  ASSERT_TRUE(p.WaitUntilSettled());
  std::size_t mark = p.lines().size();
  p.headset_trail.Restart();
  ASSERT_TRUE(sim_->Command("incoming " + kPhoneText + " 4 " + std::to_string(kPhoneChannel)));
  ASSERT_TRUE(p.WaitFor([&] { return app.hs_state == 20; }));
  ASSERT_TRUE(p.WaitUntilSettled());
  EXPECT_TRUE(IsSubsequence(p.headset_trail.values(), {0, 40, 0, 10, 15, 17, 20}))
      << ::testing::PrintToString(p.headset_trail.values());
  EXPECT_EQ(app.links[3].address, kPhone);
  EXPECT_FALSE(p.panel().controls().pairing_mode);
  EXPECT_EQ(p.LinesFrom(mark, "TX: "), (Lines{"TX: Set Mic to 01", "TX: Set Volume to 08"}));
  EXPECT_EQ(SimStateLine(p, *sim_, "audio gateway, "),
            "audio gateway, 0 rings, 0 keypad, 0 ERROR sent, speaker 8 mic 1, audio off");

  // The phone rings; "Hook on/off" answers and the phone opens the audio link.
  mark = p.lines().size();
  ASSERT_TRUE(sim_->Command("ring 4"));
  ASSERT_TRUE(p.WaitFor([&] { return app.hs_state == 21; }));
  ASSERT_TRUE(p.panel().AudioClicked(AudioButton::kHookOnOff));
  ASSERT_TRUE(p.WaitFor([&] { return app.sco_active; }));
  ASSERT_TRUE(p.WaitUntilSettled());
  EXPECT_EQ(app.hs_state, 22);
  EXPECT_EQ(p.LinesFrom(mark, "SCO Link Established"),
            Lines{"SCO Link Established, Status, 00, 00:0b:ce:05:66:a1"});

  // The phone's gain indications set the module's audio; the headset's own change goes back.
  mark = p.lines().size();
  ASSERT_TRUE(sim_->Command("gain 4 speaker 9"));
  ASSERT_TRUE(p.WaitFor([&] { return app.speaker_volume == 9; }));
  ASSERT_TRUE(sim_->Command("gain 4 mic 3"));
  ASSERT_TRUE(p.WaitFor([&] { return app.mic_gain == 3; }));
  ASSERT_TRUE(p.WaitUntilSettled());
  EXPECT_EQ(p.LinesFrom(mark, "TX: "),
            (Lines{"TX: Setting local Volume to 09", "TX: Setting Mute to 03"}));
  EXPECT_EQ(p.LinesFrom(mark, "Speaker Volume Set"), Lines{"Speaker Volume Set, Status:00"});
  EXPECT_EQ(p.LinesFrom(mark, "Microphone Volume Set"), Lines{"Microphone Volume Set, Status:00"});
  ASSERT_TRUE(p.panel().AudioClicked(AudioButton::kHeadsetSpeakDown));
  ASSERT_TRUE(p.WaitUntilSettled());
  EXPECT_EQ(app.speaker_volume, 8);
  EXPECT_EQ(SimStateLine(p, *sim_, "audio gateway, "),
            "audio gateway, 1 rings, 1 keypad, 0 ERROR sent, speaker 8 mic 3, audio on");

  // The next press ends the call: the phone closes the audio link, the link stays.
  mark = p.lines().size();
  ASSERT_TRUE(p.panel().AudioClicked(AudioButton::kHookOnOff));
  ASSERT_TRUE(p.WaitFor([&] { return !app.sco_active; }));
  ASSERT_TRUE(p.WaitUntilSettled());
  EXPECT_EQ(p.LinesFrom(mark, "SCO Link Released").size(), 1u);
  EXPECT_TRUE(app.port_open[4]);

  // The phone ends the link; "Hook on/off" then calls the stored phone, finding its channel.
  ASSERT_TRUE(sim_->Command("release 4"));
  ASSERT_TRUE(
      p.WaitFor([&] { return app.hs_state == 0 && !app.port_open[4] && app.acl_count == 0; }));
  mark = p.lines().size();
  p.headset_trail.Restart();
  ASSERT_TRUE(p.panel().AudioClicked(AudioButton::kHookOnOff));
  ASSERT_TRUE(p.WaitFor([&] { return app.hs_state == 20; }));
  ASSERT_TRUE(p.WaitUntilSettled());
  EXPECT_TRUE(IsSubsequence(p.headset_trail.values(), {0, 1, 2, 3, 4, 5, 6, 7, 15, 17, 20}))
      << ::testing::PrintToString(p.headset_trail.values());
  EXPECT_EQ(app.links[3].remote_port, kPhoneChannel);
  EXPECT_EQ(p.LinesFrom(mark, "***"), Lines{"*** SPP Link established ***"});
  // Its first words were the button (which opens the audio link), then both levels.
  EXPECT_EQ(p.LinesFrom(mark, "TX: "), (Lines{"TX: Set Mic to 01", "TX: Set Volume to 08"}));
  EXPECT_EQ(SimStateLine(p, *sim_, "audio gateway, "),
            "audio gateway, 0 rings, 1 keypad, 0 ERROR sent, speaker 8 mic 1, audio on");
}

}  // namespace
}  // namespace tarvo::smart::testing
