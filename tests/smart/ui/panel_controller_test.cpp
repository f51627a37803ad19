// The panel dialog's operations against PanelApp on the in-memory cable: each action's
// preconditions and messages, the frames it sends, the default button, and RefreshPanel's steps,
// with the simulator's model answering where a whole chain runs.
#include "smart/ui/panel_controller.h"
#include "smart/ui/panel_audio_operations.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

#include "proto/opcodes.h"
#include "sim/scenario/scenario.h"
#include "tests/smart/panel_fixture.h"

namespace tarvo::smart::testing {
namespace {

using platform::Answer;
using platform::DialogRecord;
using platform::MessageIcon;
using proto::Opcode;
using proto::PacketType;

constexpr auto kErr = MessageIcon::kError;

class ControllerTest : public PanelFixture {
 protected:
  ControllerTest() {
    panel.SetLineOpener([this] { return Borrow(line.host()); });
    panel.SetChangeListener([this] { ++changes; });
  }
  ~ControllerTest() override { std::filesystem::remove_all(dir_); }

  /// "Connect" with the module silent; the chain it starts is dropped so frames can be compared.
  void ConnectPanel() {
    panel.ConnectClicked();
    Advance(100);
    app.CurrentOperation = 0;
    Advance(1);  // a poll takes the opening lines into the list
    SentBytes();
    dialogs.Clear();
  }
  /// The opcodes and payloads the panel wrote since the last call.
  std::vector<std::pair<uint8_t, std::vector<uint8_t>>> Frames() {
    std::vector<std::pair<uint8_t, std::vector<uint8_t>>> out;
    for (auto& f : Sent()) out.emplace_back(f.opcode, f.payload);
    return out;
  }
  static std::pair<uint8_t, std::vector<uint8_t>> F(Opcode opcode, const char* payload = "") {
    return {+opcode, Hex(payload)};
  }
  std::vector<std::string> List() {
    return {panel.status_list().begin(), panel.status_list().end()};
  }
  std::string TempPath(const char* name) {
    std::filesystem::create_directories(dir_);
    return (dir_ / name).string();
  }

  PanelController panel{app, clock};
  int changes = 0;

 private:
  std::filesystem::path dir_ = std::filesystem::temp_directory_path() /
                               ("panel-controller-" + std::to_string(::getpid()) + "-" +
                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

// ---- preconditions ----

struct PreconditionRow {
  const char* name;
  std::function<void(PanelController&)> action;
  DialogRecord message;
};

TEST_F(ControllerTest, ActionsThatNeedThePortOrALinkSayWhyAndSendNothing) {
  const auto msg = [](std::string_view text, std::string_view caption = "") {
    return DialogRecord::Message(text, caption, kErr);
  };
  const PreconditionRow closed[] = {
      {"class", [](auto& p) { p.ClassOfDeviceClicked(0); }, msg(kNoLocalDevice)},
      {"service", [](auto& p) { p.ServiceClicked(ServiceBox::kDunGw, true); }, msg(kNoLocalDevice)},
      {"inquiry", [](auto& p) { p.InquiryClicked(); }, msg(kNoLocalDevice)},
      {"names", [](auto& p) { p.GetNamesClicked(); }, msg(kNoLocalDevice)},
      {"transparent", [](auto& p) { p.TransparentClicked(); },
       msg(kNoLocalDeviceTransparent, kUartConnectionCaption)},
      {"send", [](auto& p) { p.SendClicked(); }, msg(kNoSppConnection)},
      {"spp-connect", [](auto& p) { p.SppConnectClicked(); }, msg(kSelectDevice)},
      {"name-31",
       [](auto& p) {
         p.controls().name = std::string(31, 'n');
         p.SetNameClicked();
       },
       msg(kNameTooLong)},
      {"pin-32",
       [](auto& p) {
         p.controls().pin = std::string(32, '1');
         p.SetPinClicked();
       },
       msg(kPinTooLong)},
      {"address-not-hex",
       [](auto& p) {
         p.controls().address = "0123456789ag";
         p.SetBdAddrClicked();
       },
       msg(kAddressNotHex)},
  };
  for (const auto& row : closed) {
    SCOPED_TRACE(row.name);
    dialogs.Clear();
    row.action(panel);
    EXPECT_EQ(dialogs.records(), std::vector<DialogRecord>{row.message});
    EXPECT_TRUE(SentBytes().empty());
  }
}

TEST_F(ControllerTest, TransparentChecksPortThenLinkThenMode) {
  ConnectPanel();
  panel.TransparentClicked();
  app.port_open[1] = true;
  panel.TransparentClicked();
  app.TransparentMode = true;
  panel.TransparentClicked();
  EXPECT_EQ(dialogs.records(),
            (std::vector<DialogRecord>{
                DialogRecord::Message(kTransparentNeedsLink, kNoSppLinkCaption, kErr),
                DialogRecord::Message(kAlreadyTransparent, kTransparentCaption, kErr)}));
  app.TransparentMode = false;
  SentBytes();
  panel.TransparentClicked();
  EXPECT_EQ(Frames(), (std::vector{F(Opcode::SPP_TRANSPARENT_MODE, "01")}));
}

TEST_F(ControllerTest, AnActionOnAClosedPortNamesThePortAndTheReason) {
  panel.SelectComPort(4);
  panel.ScanModeSelected(kScanBoth);
  ASSERT_EQ(dialogs.records().size(), 1u);
  EXPECT_EQ(dialogs.records()[0].caption, kPortErrorCaption);
  EXPECT_EQ(dialogs.records()[0].text, "COM5: write on a closed port");
}

TEST_F(ControllerTest, APortThatFailsWhileOpenIsNamedOnce) {
  ConnectPanel();
  const std::string name = app.ModulePort.Name();
  line.host().Close();
  panel.ScanModeSelected(kScanBoth);
  ASSERT_EQ(dialogs.records().size(), 1u);
  EXPECT_EQ(dialogs.records()[0].text, name + ": write on a closed port");
}

// ---- default button ----

TEST_F(ControllerTest, EditsAndCombosChooseTheDefaultButtonAndTheSetButtonsGiveItBack) {
  struct Row {
    std::function<void(PanelController&)> action;
    DefaultButton expected;
  };
  const Row rows[] = {
      {[](auto& p) { p.SelectComPort(2); }, DefaultButton::kConnect},
      {[](auto& p) { p.FocusEdit(PanelEdit::kAddress); }, DefaultButton::kSetBdAddr},
      {[](auto& p) { p.SetBdAddrClicked(); }, DefaultButton::kClose},
      {[](auto& p) { p.FocusEdit(PanelEdit::kName); }, DefaultButton::kSetName},
      {[](auto& p) {
         p.controls().name = std::string(31, 'x');
         p.SetNameClicked();
       },
       DefaultButton::kClose},
      {[](auto& p) { p.FocusEdit(PanelEdit::kPin); }, DefaultButton::kSetPin},
      {[](auto& p) { p.SetPinClicked(); }, DefaultButton::kClose},
      {[](auto& p) { p.FocusEdit(PanelEdit::kSppData); }, DefaultButton::kSend},
      {[](auto& p) { p.SppConnectClicked(); }, DefaultButton::kClose},
      {[](auto& p) { p.SelectSpeed(3); }, DefaultButton::kConnect},
      {[](auto& p) { p.ConnectClicked(); }, DefaultButton::kClose},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    rows[i].action(panel);
    EXPECT_EQ(panel.indicators().default_button, rows[i].expected);
  }
}

// ---- connect ----

TEST_F(ControllerTest, ConnectAndDisconnectSwitchCaptionListAndModemPort) {
  panel.ModemPortSelected(2);
  EXPECT_EQ(app.ModemPortNumber, 3);
  panel.ConnectClicked();
  EXPECT_EQ(panel.indicators().connect_caption, "Disconnect");
  EXPECT_EQ(List(), std::vector<std::string>{"*** COM Port opened successfully ***"});
  EXPECT_EQ(panel.controls().scan_mode, kScanBoth);
  // The combo keeps its old choice, but no modem port is chosen until it is picked again.
  EXPECT_EQ(panel.controls().modem_port, 2);
  EXPECT_EQ(app.ModemPortNumber, 0);
  panel.ConnectClicked();
  EXPECT_EQ(panel.indicators().connect_caption, "Connect");
  EXPECT_EQ(List().back(), "*** COM Port closed ***");
  EXPECT_FALSE(app.PollTimerRunning());
}

TEST_F(ControllerTest, APortThatWillNotOpenIsReported) {
  panel.SetLineOpener([]() -> std::shared_ptr<platform::SerialLine> {
    throw CSerialException(EBUSY, "/dev/ttyS4: busy");
  });
  panel.ConnectClicked();
  EXPECT_EQ(dialogs.records(),
            std::vector<DialogRecord>{DialogRecord::Message("Failed to open COM Port!", "", kErr)});
  EXPECT_EQ(panel.indicators().connect_caption, "Connect");
}

// ---- the setting actions and their frames ----

TEST_F(ControllerTest, SetBdAddrTakesExactlyTwelveCharacters) {
  ConnectPanel();
  struct Row {
    const char* typed;
    AddressOutcome outcome;
    const char* sent;  // nullptr: nothing
    const char* shown;
  };
  const Row rows[] = {
      {"0123456789ab", AddressOutcome::kSent, "ab 89 67 45 23 01", "01:23:45:67:89:ab"},
      {"01:23:45:67:89:ab", AddressOutcome::kIgnored, nullptr, "01:23:45:67:89:ab"},
      {"0123456789a", AddressOutcome::kIgnored, nullptr, "0123456789a"},
      {"0123456789abc", AddressOutcome::kIgnored, nullptr, "0123456789abc"},
      {"A0B1C2D3E4F5", AddressOutcome::kSent, "f5 e4 d3 c2 b1 a0", "a0:b1:c2:d3:e4:f5"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.typed);
    panel.controls().address = row.typed;
    EXPECT_EQ(panel.SetBdAddrClicked(), row.outcome);
    if (row.sent) {
      EXPECT_EQ(Frames(), (std::vector{F(Opcode::CHANGE_LOCAL_BDADDRESS, row.sent)}));
    } else {
      EXPECT_TRUE(SentBytes().empty());
    }
    EXPECT_EQ(panel.controls().address, row.shown);
  }
}

TEST_F(ControllerTest, NameUpToThirtyCharactersIsSentWithItsZero) {
  ConnectPanel();
  panel.controls().name = std::string(30, 'a');
  EXPECT_TRUE(panel.SetNameClicked());
  std::vector<uint8_t> payload{31};
  payload.insert(payload.end(), 30, 'a');
  payload.push_back(0);
  EXPECT_EQ(Frames(), (std::vector{std::pair{uint8_t{+Opcode::GAP_WRITE_LOCAL_NAME}, payload}}));
  panel.controls().name = std::string(31, 'a');
  EXPECT_FALSE(panel.SetNameClicked());
  EXPECT_TRUE(SentBytes().empty());
}

TEST_F(ControllerTest, PinIsSentWithItsLength) {
  ConnectPanel();
  panel.controls().pin = "1234";
  EXPECT_TRUE(panel.SetPinClicked());
  EXPECT_EQ(Frames(), (std::vector{F(Opcode::GAP_SET_FIXED_PIN, "04 31 32 33 34")}));
}

TEST_F(ControllerTest, ScanModeTable) {
  ConnectPanel();
  struct Row {
    int index;
    const char* sent;
    const char* line;  // nullptr: none
  };
  const Row rows[] = {
      {0, "81 81", "Scan Mode Set, Connectable:81, Discoverable:81"},
      {1, "01 01", "Scan Mode Set, Connectable:01, Discoverable:01"},
      {2, "81 00", "Scan Mode Set, Connectable:81, Discoverable:00"},
      {3, "01 00", "Scan Mode Set, Connectable:01, Discoverable:00"},
      {4, "00 81", "Scan Mode Set, Connectable:00, Discoverable:81"},
      {5, "00 01", "Scan Mode Set, Connectable:00, Discoverable:01"},
      {6, "00 00", nullptr},
      {-1, nullptr, nullptr},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.index);
    panel.ScanModeSelected(row.index);
    if (row.sent) {
      EXPECT_EQ(Frames(), (std::vector{F(Opcode::GAP_SET_SCANMODE, row.sent)}));
    } else {
      EXPECT_TRUE(SentBytes().empty());
    }
    const auto pending = app.status.Take();
    EXPECT_EQ(pending, row.line ? std::vector<std::string>{row.line} : std::vector<std::string>{});
  }
}

TEST_F(ControllerTest, ClassOfDeviceTableAndNoChoiceSendsTheLastBytesAgain) {
  ConnectPanel();
  const std::pair<int, const char*> rows[] = {
      {0, "04 02 60"}, {1, "10 01 60"}, {2, "08 04 20"}, {3, "04 04 20"}, {-1, "04 04 20"}};
  for (const auto& [choice, sent] : rows) {
    SCOPED_TRACE(choice);
    panel.ClassOfDeviceClicked(choice);
    EXPECT_EQ(Frames(), (std::vector{F(Opcode::STORE_CLASS_OF_DEVICE, sent)}));
  }
}

TEST_F(ControllerTest, ServiceBoxSendsItsRecordAndTheMask) {
  ConnectPanel();
  panel.controls().services = {true, true, true, true};
  panel.ServiceClicked(ServiceBox::kVoiceGw, false);
  EXPECT_EQ(Frames(), (std::vector{F(Opcode::ENABLE_SDP_RECORD, "00 02")}));
  EXPECT_EQ(app.CurrentOperation, 50);
  EXPECT_EQ(app.ports_to_open, 0b1011u);
}

TEST_F(ControllerTest, ForceMasterAnsweredNoRevertsTheBoxAndSendsNothing) {
  ConnectPanel();
  dialogs.QueueAnswer(Answer::kNo);
  panel.controls().force_master = true;  // the click ticked it
  panel.ForceMasterClicked(true);
  EXPECT_FALSE(panel.controls().force_master);
  EXPECT_TRUE(SentBytes().empty());
  EXPECT_EQ(dialogs.records(), std::vector<DialogRecord>{DialogRecord::YesNo(
                                   kAskForceMaster, "", MessageIcon::kQuestion, Answer::kYes)});
}

TEST_F(ControllerTest, ForceMasterAnsweredYesSendsAndTheRefreshResets) {
  ConnectPanel();
  dialogs.QueueAnswer(Answer::kYes);
  panel.ForceMasterClicked(true);
  EXPECT_EQ(Frames(), (std::vector{F(Opcode::FORCE_MASTER_ROLE, "01")}));
  EXPECT_EQ(app.CurrentOperation, 120);
  EXPECT_TRUE(app.force_master);
  Advance(1);
  EXPECT_EQ(Frames(), (std::vector{F(Opcode::RESET)}));
  EXPECT_EQ(app.CurrentOperation, 0);
  EXPECT_TRUE(panel.AwaitingRestart());
}

TEST_F(ControllerTest, GeneralInitAsksAndOnYesStartsOverWithClearedBoxes) {
  ConnectPanel();
  dialogs.QueueAnswer(Answer::kNo);
  panel.GeneralInitClicked();
  EXPECT_TRUE(SentBytes().empty());
  dialogs.QueueAnswer(Answer::kYes);
  panel.controls().services = {true, false, true, true};
  panel.controls().class_of_device = 2;
  panel.controls().pin = "1234";
  panel.GeneralInitClicked();
  EXPECT_EQ(Frames(), (std::vector{F(Opcode::RESTORE_FACTORY_SETTINGS)}));
  EXPECT_TRUE(panel.indicators().wait_cursor);
  EXPECT_EQ(panel.controls().services, (std::array<bool, 4>{}));
  EXPECT_EQ(app.service_enabled, (std::array<bool, 4>{}));
  EXPECT_EQ(panel.controls().class_of_device, -1);
  EXPECT_EQ(panel.controls().scan_mode, kScanBoth);
  EXPECT_EQ(panel.controls().pin, "");
}

TEST_F(ControllerTest, SendAddsACarriageReturnOnlyForADialUpLink) {
  ConnectPanel();
  app.port_open[1] = true;
  panel.controls().spp_data = "AT";
  for (const bool dial_up : {false, true}) {
    SCOPED_TRACE(dial_up);
    app.dial_up_service = dial_up;
    EXPECT_TRUE(panel.SendClicked());
    EXPECT_EQ(
        Frames(),
        (std::vector{F(Opcode::SPP_SEND_DATA, dial_up ? "01 03 00 41 54 0D" : "01 02 00 41 54")}));
  }
  panel.controls().spp_data = std::string(331, 'x');
  app.dial_up_service = false;
  EXPECT_FALSE(panel.SendClicked());
  EXPECT_TRUE(SentBytes().empty());
}

TEST_F(ControllerTest, SppConnectGoesToTheSelectedDeviceAndReleasesAnOpenLink) {
  ConnectPanel();
  app.inquiry.Add({1, 2, 3, 4, 5, 6}, std::vector<uint8_t>{0, 0, 0});
  panel.controls().device = 0;
  panel.controls().dun = true;
  panel.SppConnectClicked();
  EXPECT_EQ(app.links[0].address, (proto::BdAddress{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(app.spp_state, 1);
  EXPECT_TRUE(app.dial_up_service);
  EXPECT_EQ(Frames().at(0).first, +Opcode::SDAP_CONNECT);
  app.port_open[1] = true;
  panel.SppConnectClicked();
  EXPECT_EQ(Frames(), (std::vector{F(Opcode::SPP_RELEASE_LINK, "01")}));
}

TEST_F(ControllerTest, GetNamesWithAnEmptyTableAsksForEntryZero) {
  ConnectPanel();
  panel.GetNamesClicked();
  EXPECT_TRUE(panel.indicators().wait_cursor);
  const auto frames = Frames();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].first, +Opcode::GAP_REMOTE_DEVICE_NAME);
  EXPECT_EQ(app.CurrentOperation, 105);
}

TEST_F(ControllerTest, CloseAsksAndAnswersWhatTheUserSaid) {
  dialogs.QueueAnswer(Answer::kNo);
  dialogs.QueueAnswer(Answer::kYes);
  EXPECT_FALSE(panel.CloseClicked());
  EXPECT_TRUE(panel.CloseClicked());
  EXPECT_EQ(dialogs.records().at(0).text, kAskClose);
}

TEST_F(ControllerTest, OperationsBuiltElsewhereSayTheyAreNotAvailableWithoutThem) {
  EXPECT_FALSE(panel.PatchNowClicked());
  EXPECT_FALSE(panel.SendFileClicked());
  EXPECT_FALSE(panel.AudioClicked(AudioButton::kHookOnOff));
  EXPECT_EQ(dialogs.records().size(), 3u);
  for (const auto& record : dialogs.records()) EXPECT_EQ(record.text, kNotAvailable);
}

TEST_F(ControllerTest, AudioButtonsReachTheAudioMachinesOnceInstalled) {
  PanelAudioOperations audio(app);
  panel.SetAudioOperations(&audio);
  EXPECT_TRUE(panel.AudioClicked(AudioButton::kHookOnOff));
  ASSERT_EQ(dialogs.records().size(), 1u);
  EXPECT_EQ(dialogs.records()[0].text,
            "No Device paired. Pls first connect from Mobile Phone to this service. The "
            "information will be stored automatically.");
  panel.SetAudioOperations(nullptr);
}

// ---- RefreshPanel ----

TEST_F(ControllerTest, RefreshShowsLedsAclCountAndTheSppButton) {
  ConnectPanel();
  app.port_open[1] = true;
  app.port_open[4] = true;
  app.ports_changed = true;
  app.acl_count = 0x1a;
  app.acl_changed = true;
  Advance(1);  // a poll: the audio machines' part of the refresh, then the dialog's
  const PanelIndicators& v = panel.indicators();
  EXPECT_EQ(v.spp_connect_caption, "Disconnect");
  EXPECT_EQ((std::array{v.spp_led, v.dun_led, v.hsag_led, v.hs_led}),
            (std::array{true, false, false, true}));
  EXPECT_EQ(v.acl_count, "1a");
  EXPECT_TRUE(v.acl_led);
  EXPECT_FALSE(app.ports_changed);
  EXPECT_FALSE(app.acl_changed);
}

TEST_F(ControllerTest, HeadsetLedBlinksEveryHalfSecondWhileRinging) {
  ConnectPanel();
  app.hs_state = 21;
  std::vector<bool> seen;
  for (int step = 0; step < 8; ++step) {
    Advance(250);
    seen.push_back(panel.indicators().hs_led);
  }
  // It toggles once more than 500 ms have passed since the last toggle: every 501 ms.
  int toggles = 0;
  for (std::size_t i = 1; i < seen.size(); ++i) toggles += seen[i] != seen[i - 1];
  EXPECT_GE(toggles, 3);
  EXPECT_LE(toggles, 4);
}

TEST_F(ControllerTest, PairingEndsWithConnectableScanMode) {
  ConnectPanel();
  struct Row {
    uint16_t firmware;
    const char* sent;
  };
  for (const Row row : {Row{212, "81 00"}, Row{501, "01 00"}}) {
    SCOPED_TRACE(row.firmware);
    app.firmware_version = row.firmware;
    panel.controls().pairing_mode = true;
    app.hs_state = 40;
    Advance(1);  // a poll: the audio machines' part of the refresh, then the dialog's
    EXPECT_EQ(app.hs_state, 0);
    EXPECT_FALSE(panel.controls().pairing_mode);
    EXPECT_EQ(Frames(), (std::vector{F(Opcode::GAP_SET_SCANMODE, row.sent)}));
  }
}

TEST_F(ControllerTest, PairingModeSelectsBothByFirmware) {
  ConnectPanel();
  for (const auto& [firmware, sent] :
       {std::pair<uint16_t, const char*>{212, "81 81"}, {501, "01 01"}}) {
    app.firmware_version = firmware;
    panel.PairingModeClicked(false);
    EXPECT_EQ(Frames(), (std::vector{F(Opcode::GAP_SET_SCANMODE, sent)}));
  }
}

TEST_F(ControllerTest, StatusFilterHidesLinesWhileTheModemBridges) {
  ConnectPanel();
  struct Row {
    bool filter;
    uint8_t dun_state;
    bool listed;
  };
  const Row rows[] = {{false, 4, true}, {true, 1, true}, {true, 2, false}, {true, 4, false}};
  for (const auto& row : rows) {
    panel.StatusFilterClicked(row.filter);
    app.dun_state = row.dun_state;
    const auto before = panel.status_list().size();
    app.AddStatus("line");
    panel.RefreshPanel();
    EXPECT_EQ(panel.status_list().size() - before, row.listed ? 1u : 0u);
    EXPECT_FALSE(app.status.Pending());
  }
  app.dun_state = 0;
}

TEST_F(ControllerTest, ModuleReadyEnablesPatchControlsByFirmware) {
  ConnectPanel();
  panel.NoEepromClicked(true);
  app.firmware_version = 501;
  app.module_ready = true;
  panel.RefreshPanel();
  EXPECT_FALSE(panel.indicators().select_patch_enabled);
  EXPECT_FALSE(panel.indicators().auto_baud_enabled);
  EXPECT_TRUE(panel.indicators().general_init_enabled);
  app.firmware_version = 212;
  app.module_ready = true;
  panel.RefreshPanel();
  EXPECT_TRUE(panel.indicators().select_patch_enabled);
  EXPECT_FALSE(panel.indicators().general_init_enabled);  // "no EEPROM" is ticked
  EXPECT_FALSE(panel.indicators().patch_now_enabled);
}

TEST_F(ControllerTest, PinRequestAsksAndAnswersWithTheDeviceAndThePin) {
  ConnectPanel();
  dialogs.QueueText("9876");
  Module(PacketType::kIndication, Opcode::GAP_GET_PIN, Hex("13 71 DA 7D 1A 00"));
  Advance(1);
  EXPECT_EQ(dialogs.records(), std::vector<DialogRecord>{
                                   DialogRecord::Input(kPinRequestCaption, kPinRequestPrompt, "")});
  EXPECT_EQ(Frames(), (std::vector{F(Opcode::GAP_GET_PIN, "13 71 DA 7D 1A 00 04 39 38 37 36")}));
  EXPECT_EQ(app.CurrentOperation, 0);
  // Cancelled, the previous reply goes out again.
  dialogs.QueueText(std::nullopt);
  Module(PacketType::kIndication, Opcode::GAP_GET_PIN, Hex("01 02 03 04 05 06"));
  Advance(1);
  EXPECT_EQ(Frames(), (std::vector{F(Opcode::GAP_GET_PIN, "01 02 03 04 05 06 04 39 38 37 36")}));
}

// ---- with the simulator's model answering ----

sim::Scenario SimScenario() {
  return sim::ParseScenario(R"({ "module": { "name": "Tarvo Sim", "address": "00:11:22:33:44:55",
      "pin": "0000", "firmware": "0212" },
    "devices": [
      { "address": "00:1A:7D:DA:71:13", "name": "Phone", "class_of_device": "0x5A020C",
        "found_after_ms": 100, "services": [] },
      { "address": "00:0B:CE:05:66:A1", "name": "Printer", "found_after_ms": 200, "services": [] }
    ] })",
                            "controller test");
}

class ControllerSimTest : public ControllerTest {
 protected:
  ControllerSimTest() : sim_(line.module(), SimScenario(), clock) { sim_.module().PowerOn(); }
  bool RunUntil(const std::function<bool()>& done, int ms = 30000) {
    for (int i = 0; i < ms && !done(); ++i) Advance(1);
    return done();
  }
  SimOnLine sim_;
};

TEST_F(ControllerSimTest, ConnectFillsNameAddressAndPinAndRestartsForTheVersion) {
  panel.ConnectClicked();
  ASSERT_TRUE(RunUntil([&] { return !panel.controls().name.empty(); }));
  EXPECT_EQ(panel.controls().name, "Tarvo Sim");
  EXPECT_EQ(panel.controls().address, "00:11:22:33:44:55");
  EXPECT_EQ(panel.controls().pin, "0000");
  EXPECT_FALSE(panel.indicators().wait_cursor);
  // The version was not reported since the port opened, so the panel resets the module.
  EXPECT_TRUE(panel.AwaitingRestart());
  ASSERT_TRUE(RunUntil([&] { return !panel.AwaitingRestart(); }));
  EXPECT_EQ(app.firmware_version, 212);
  EXPECT_EQ(List().back(), "Tarvo Ready, v0212");
}

TEST_F(ControllerSimTest, InquiryAndNamesFillTheDeviceCombo) {
  panel.ConnectClicked();
  ASSERT_TRUE(RunUntil([&] { return !panel.AwaitingRestart() && app.firmware_version != 0; }));
  panel.InquiryClicked();
  EXPECT_TRUE(panel.indicators().wait_cursor);
  ASSERT_TRUE(RunUntil([&] { return app.CurrentOperation == 0; }));
  EXPECT_FALSE(panel.indicators().wait_cursor);
  EXPECT_EQ(panel.devices(), (std::vector<std::string>{"00:1a:7d:da:71:13, 5a020c, ",
                                                       "00:0b:ce:05:66:a1, 000000, "}));
  panel.GetNamesClicked();
  ASSERT_TRUE(RunUntil([&] { return app.CurrentOperation == 0; }));
  EXPECT_EQ(panel.devices(), (std::vector<std::string>{"00:1a:7d:da:71:13, 5a020c, Phone",
                                                       "00:0b:ce:05:66:a1, 000000, Printer"}));
  EXPECT_EQ(panel.controls().device, 0);
  EXPECT_EQ(List().at(List().size() - 1).rfind("Remote Name Requested", 0), 0u);
}

TEST_F(ControllerSimTest, SaveLogWritesTheExchangedPackets) {
  const auto path = TempPath("log.txt");
  dialogs.QueueFileName(path);
  panel.SaveLogClicked(true);
  EXPECT_TRUE(panel.controls().save_log);
  panel.ConnectClicked();
  ASSERT_TRUE(RunUntil([&] { return !panel.controls().name.empty(); }));
  panel.SaveLogClicked(false);
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("GAP_READ_LOCAL_NAME, Request"), std::string::npos);
  EXPECT_NE(text.find("GAP_READ_LOCAL_NAME, Confirm"), std::string::npos);
}

TEST_F(ControllerSimTest, SavedConfigurationLoadsBackIntoTheModule) {
  panel.ConnectClicked();
  ASSERT_TRUE(RunUntil([&] { return !panel.AwaitingRestart() && app.firmware_version != 0; }));
  panel.controls().name = "Line 7";
  panel.SetNameClicked();
  panel.controls().pin = "4321";
  panel.SetPinClicked();
  panel.ClassOfDeviceClicked(3);
  panel.ScanModeSelected(kScanConnectable);
  ASSERT_TRUE(RunUntil([&] { return app.writer.Busy() == false; }, 100));
  Advance(50);
  const auto path = TempPath("panel.cfg");
  dialogs.QueueFileName(path);
  panel.SaveConfigClicked();
  EXPECT_EQ(dialogs.records().back().text, kConfigSaved);

  // Another state, then the file brings the settings back and the module gets them.
  panel.controls() = PanelControls{};
  panel.controls().name = "Other";
  panel.SetNameClicked();
  Advance(50);
  line.host().ClearWrites();
  dialogs.Clear();
  dialogs.QueueFileName(path);
  panel.LoadConfigClicked();
  EXPECT_EQ(panel.controls().name, "Line 7");
  EXPECT_EQ(panel.controls().pin, "4321");
  EXPECT_EQ(panel.controls().class_of_device, 3);
  EXPECT_EQ(panel.controls().scan_mode, kScanConnectable);
  EXPECT_EQ(app.CurrentOperation, 120);
  EXPECT_EQ(dialogs.records().back(), DialogRecord::Message(kConfigLoaded, "", MessageIcon::kNone));
  ASSERT_TRUE(RunUntil([&] { return !panel.AwaitingRestart() && app.CurrentOperation == 0; }));
  std::vector<uint8_t> requests;
  for (const auto& write : line.host().writes()) {
    if (write.size() == 6 && write[0] == 0x02 && write[1] == 0x52) requests.push_back(write[2]);
  }
  EXPECT_EQ(requests,
            (std::vector<uint8_t>{0x04, 0x17, 0x29, 0x29, 0x29, 0x29, 0x28, 0x06, 0x1D, 0x26}));
}

}  // namespace
}  // namespace tarvo::smart::testing
