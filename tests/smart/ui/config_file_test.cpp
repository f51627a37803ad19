// "Save Config" and "Load Config" with a scripted user: the choosers, every message, what reaches
// the disk, and the steps the panel is handed for the module.
#include "smart/ui/config_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/fakes/fake_user_dialogs.h"
#include "smart/ui/config_file_format.h"
#include "tests/smart/ui/config_test_support.h"

namespace tarvo::smart {
namespace {

namespace fs = std::filesystem;
using platform::DialogRecord;
using platform::FakeUserDialogs;
using platform::MessageIcon;
using testing::FilledConfiguration;
using enum ConfigLoadStep;

DialogRecord Message(std::string_view text, std::string_view caption = "") {
  return DialogRecord::Message(text, caption, MessageIcon::kNone);
}
const DialogRecord kSaveChooser =
    DialogRecord::SaveFile("Save Config", kConfigFilter, kConfigExtension, kConfigInitialName);
const DialogRecord kOpenChooser =
    DialogRecord::OpenFile("Load Config", kConfigFilter, kConfigExtension);

class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           (std::string("smart_config_file_test_") +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
            std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }
  static std::vector<uint8_t> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  static void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  fs::path dir_;
  FakeUserDialogs dialogs_;
};

TEST_F(ConfigFileTest, SaveWritesTheWholeFileAndReportsSuccess) {
  const std::string path = PathOf("TVSmartconfig.cfg");
  Write(path, std::vector<uint8_t>(9000, 0xEE));  // longer than the new file
  dialogs_.QueueFileName(path);
  EXPECT_TRUE(SaveConfig(dialogs_, FilledConfiguration()));
  EXPECT_EQ(dialogs_.records(), (std::vector<DialogRecord>{
                                    kSaveChooser, Message("Configuration successfully saved.")}));
  EXPECT_EQ(Read(path), EncodeConfiguration(FilledConfiguration()));
}

TEST_F(ConfigFileTest, SaveCancelledOrFailedSaysSoAndLeavesNoFile) {
  dialogs_.QueueFileName(std::nullopt);
  EXPECT_FALSE(SaveConfig(dialogs_, PanelConfiguration{}));
  dialogs_.QueueFileName(PathOf("no-such-folder/x.cfg"));
  EXPECT_FALSE(SaveConfig(dialogs_, PanelConfiguration{}));
  EXPECT_EQ(dialogs_.records(),
            (std::vector<DialogRecord>{kSaveChooser, Message("Failed to save configuration."),
                                       kSaveChooser, Message("Failed to save configuration.")}));
  EXPECT_TRUE(fs::is_empty(dir_));
}

TEST_F(ConfigFileTest, SaveIntoAReadOnlyFolderKeepsTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  const std::string path = PathOf("old.cfg");
  Write(path, {1, 2, 3});
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  dialogs_.QueueFileName(path);
  EXPECT_FALSE(SaveConfig(dialogs_, PanelConfiguration{}));
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_EQ(dialogs_.records().back(), Message("Failed to save configuration."));
  EXPECT_EQ(Read(path), (std::vector<uint8_t>{1, 2, 3}));
}

TEST_F(ConfigFileTest, LoadWithThePortClosedOnlyAsksToConnect) {
  const ConfigLoadPlan plan =
      LoadConfig(dialogs_, {.module_port_open = false}, PanelConfiguration{});
  EXPECT_EQ(dialogs_.records(),
            (std::vector<DialogRecord>{
                Message("Please first connect to your device before loading the config file!",
                        "UART not connected")}));
  EXPECT_FALSE(plan.configuration);
  EXPECT_TRUE(plan.steps.empty());
}

TEST_F(ConfigFileTest, LoadCancelledStillResetsAModuleOfUnknownVersion) {
  dialogs_.QueueFileName(std::nullopt);
  const ConfigLoadPlan plan =
      LoadConfig(dialogs_, {.module_port_open = true, .firmware_version = 0}, PanelConfiguration{});
  EXPECT_EQ(dialogs_.records(), (std::vector<DialogRecord>{kOpenChooser}));
  EXPECT_FALSE(plan.configuration);
  EXPECT_EQ(plan.steps, (std::vector<ConfigLoadStep>{kSendReset}));
}

TEST_F(ConfigFileTest, LoadOfAMissingFileOrAFolderShowsItsMessage) {
  const ConfigLoadContext context{.module_port_open = true, .firmware_version = 212};
  dialogs_.QueueFileName(PathOf("missing.cfg"));
  EXPECT_FALSE(LoadConfig(dialogs_, context, PanelConfiguration{}).configuration);
  dialogs_.QueueFileName(dir_.string());
  EXPECT_FALSE(LoadConfig(dialogs_, context, PanelConfiguration{}).configuration);
  EXPECT_EQ(dialogs_.records(),
            (std::vector<DialogRecord>{kOpenChooser, Message("Failed to open configuration file."),
                                       kOpenChooser, Message("Failed to open file.")}));
}

TEST_F(ConfigFileTest, LoadWithoutEepromSetsTheAddressAndTicksTheStoredGateway) {
  const std::string path = PathOf("full.cfg");
  const PanelConfiguration saved = FilledConfiguration();  // a patch path, port 3 stored
  Write(path, EncodeConfiguration(saved));
  dialogs_.QueueFileName(path);
  const ConfigLoadPlan plan =
      LoadConfig(dialogs_, {.module_port_open = true, .firmware_version = 0, .has_eeprom = false},
                 PanelConfiguration{});
  ASSERT_TRUE(plan.configuration);
  EXPECT_EQ(*plan.configuration, saved);
  EXPECT_EQ(plan.report, "Configuration successfully loaded.");
  EXPECT_EQ(plan.steps, (std::vector<ConfigLoadStep>{
                            kSendReset, kShowSettings, kLoadPatch, kShowNameAndPin,
                            kSetLocalAddress, kSetName, kSetPin, kEnableSpp, kEnableDunGw,
                            kEnableVoiceGw, kEnableHeadset, kStoreClassOfDevice, kSetScanMode,
                            kCheckUseStoredDevice, kShowReport, kForceMaster}));
  EXPECT_EQ(dialogs_.records(), (std::vector<DialogRecord>{kOpenChooser}));
}

TEST_F(ConfigFileTest, LoadWithEepromNoPatchAndNoStoredGatewayLeavesThoseStepsOut) {
  const std::string path = PathOf("plain.cfg");
  Write(path, EncodeConfiguration(PanelConfiguration{}));
  dialogs_.QueueFileName(path);
  const ConfigLoadPlan plan =
      LoadConfig(dialogs_, {.module_port_open = true, .firmware_version = 212, .has_eeprom = true},
                 FilledConfiguration());
  ASSERT_TRUE(plan.configuration);
  EXPECT_EQ(*plan.configuration, PanelConfiguration{});
  EXPECT_EQ(plan.steps, (std::vector<ConfigLoadStep>{
                            kShowSettings, kShowNameAndPin, kSetName, kSetPin, kEnableSpp,
                            kEnableDunGw, kEnableVoiceGw, kEnableHeadset, kStoreClassOfDevice,
                            kSetScanMode, kShowReport, kForceMaster}));
}

TEST_F(ConfigFileTest, ShortFileLoadsWhatItHoldsAndSaysItWasIncomplete) {
  const std::string path = PathOf("short.cfg");
  auto bytes = EncodeConfiguration(FilledConfiguration());
  bytes.resize(100);
  Write(path, bytes);
  dialogs_.QueueFileName(path);
  PanelConfiguration current;
  current.modem_port = 3;
  const ConfigLoadPlan plan =
      LoadConfig(dialogs_, {.module_port_open = true, .firmware_version = 212}, current);
  ASSERT_TRUE(plan.configuration);
  EXPECT_EQ(plan.configuration->link_records, FilledConfiguration().link_records);
  EXPECT_EQ(plan.configuration->inquiry[0], FilledConfiguration().inquiry[0]);
  // Entry 2 is cut inside its name: its address and class of device are in the file.
  EXPECT_EQ(plan.configuration->inquiry[1].address, FilledConfiguration().inquiry[1].address);
  EXPECT_EQ(plan.configuration->inquiry[1].name, PanelConfiguration{}.inquiry[1].name);
  EXPECT_EQ(plan.configuration->modem_port, 3);
  EXPECT_EQ(plan.report,
            "Configuration loaded in part: the file ends before the inquiry entry 2 name.");
  EXPECT_EQ(plan.steps.back(), kForceMaster);
}

}  // namespace
}  // namespace tarvo::smart
