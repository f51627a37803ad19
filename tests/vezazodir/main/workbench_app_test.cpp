#include "vezazodir/main/workbench_app.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>

#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_user_dialogs.h"
#include "platform/ini_file.h"
#include "platform/pty_pair.h"
#include "tests/vezazodir/main/temp_folder.h"

namespace tarvo::vezazodir {
namespace {

using platform::Answer;
using platform::DialogRecord;
using platform::MessageIcon;

// What the window was told, each entry tagged with how many dialogs had been shown by then, so
// a test sees the order of window calls and dialogs together.
class FakeWindow final : public WorkbenchWindow {
 public:
  explicit FakeWindow(const platform::FakeUserDialogs& dialogs) : dialogs_(dialogs) {}
  void SetCaption(std::string_view caption) override { Record("caption", caption); }
  void SetVersionText(std::string_view version) override { Record("version", version); }
  void SetStatusText(std::string_view text) override { Record("status", text); }
  std::vector<std::string> calls;

 private:
  void Record(const char* what, std::string_view text) {
    calls.push_back(std::to_string(dialogs_.records().size()) + " " + what + ": " +
                    std::string(text));
  }
  const platform::FakeUserDialogs& dialogs_;
};

const DialogRecord kSaveChanges = DialogRecord::YesNoCancel("Save changes to Commands?", "Confirm",
                                                            MessageIcon::kQuestion, Answer::kYes);

class WorkbenchAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(temp.path());
    pty = platform::PtyPair::Create();
    ASSERT_TRUE(pty);
    temp.Write("ports.ini", "[Ports]\nCOM1=" + pty->slave_path() +
                                "\nCOM3=" + temp.File("no-such-device") + "\n");
    ::setenv("TARVO_PORTS_FILE", temp.File("ports.ini").c_str(), 1);
    options.definitions_folder = TARVO_TEST_DATA_DIR;  // the shipped Command.def and Event.def
    options.settings_path = temp.path() / "TarvoVezazodir.ini";
    options.version = "1.2.3.4";
  }
  void TearDown() override {
    app.reset();
    ::unsetenv("TARVO_PORTS_FILE");
    std::filesystem::current_path(old_cwd_);
  }
  WorkbenchApp& MakeApp() {
    app = std::make_unique<WorkbenchApp>(
        options, dialogs, clipboard, clock, [](Notification) {}, window);
    return *app;
  }
  platform::IniFile Settings() const {
    return platform::IniFile::Parse(temp.Read("TarvoVezazodir.ini"));
  }
  // Marks the directory changed without a dialog.
  void ChangeDirectory() {
    auto& dir = app->directory();
    DirectoryItem* first = dir.tree().Top(0);
    dir.Drop(*first, *dir.tree().Top(1));
    ASSERT_TRUE(dir.DirectoryModified());
  }

  testing::TempFolder temp;
  std::optional<platform::PtyPair> pty;
  WorkbenchOptions options;
  platform::FakeUserDialogs dialogs;
  platform::FakeClipboard clipboard;
  platform::FakeClock clock;
  FakeWindow window{dialogs};
  std::unique_ptr<WorkbenchApp> app;

 private:
  std::filesystem::path old_cwd_;
};

TEST_F(WorkbenchAppTest, FirstStartUsesTheShippedSampleAndOpensCom1) {
  WorkbenchApp& a = MakeApp();
  EXPECT_EQ(a.status_text(), "UART Status");
  ASSERT_TRUE(a.Start());
  EXPECT_TRUE(dialogs.records().empty());
  EXPECT_FALSE(a.directory().tree().empty());
  EXPECT_FALSE(a.directory().DirectoryModified());
  EXPECT_EQ(a.directory().CurrentDirectoryFile(), "commands.dir");
  EXPECT_TRUE(a.log().InterpretTraffic());
  EXPECT_TRUE(a.port().UartIsOpen());
  EXPECT_EQ(a.uart_settings().port_text, "1");
  EXPECT_EQ(window.calls,
            (std::vector<std::string>{"0 caption: Tarvo Vezazodir    Version: 1.2.3.4",
                                      "0 version: 1.2.3.4", "0 status: UART COM1    115200Bps"}));
}

TEST_F(WorkbenchAppTest, StartOrderWithEveryFailure) {
  // The settings file is a folder: unreadable. Its defaults then name commands.dir, which the
  // working directory has, broken at line 2; and the definitions folder is empty.
  std::filesystem::create_directory(options.settings_path);
  temp.Write("commands.dir", "#\r\nno name\r\n");
  options.definitions_folder = temp.path();
  options.version = std::nullopt;
  WorkbenchApp& a = MakeApp();
  EXPECT_FALSE(a.Start());
  EXPECT_FALSE(a.port().UartIsOpen());
  EXPECT_EQ(
      dialogs.records(),
      (std::vector<DialogRecord>{
          DialogRecord::Message("Error in commands.dir, line: 2", "Error", MessageIcon::kNone),
          DialogRecord::Message("Error while loading the settings!", "Error", MessageIcon::kError),
          DialogRecord::Message("Could not read Event definition file: Event.def", "Error",
                                MessageIcon::kNone)}));
  EXPECT_EQ(window.calls,
            (std::vector<std::string>{"2 caption: Tarvo Vezazodir    Version: ?.?.?.?",
                                      "2 version: ?.?.?.?"}));
}

TEST_F(WorkbenchAppTest, StoredSettingsAndAPortThatDoesNotOpen) {
  temp.Write("TarvoVezazodir.ini",
             "[Settings]\nComPort=3\nBps=9600\nInterpretTraffic=0\nLastFile=mine.dir\n");
  WorkbenchApp& a = MakeApp();
  EXPECT_TRUE(a.Start());
  EXPECT_FALSE(a.log().InterpretTraffic());
  EXPECT_EQ(a.directory().CurrentDirectoryFile(), "mine.dir");
  EXPECT_TRUE(a.directory().tree().empty());
  EXPECT_FALSE(a.port().UartIsOpen());
  EXPECT_EQ(a.status_text(), "UART ERROR COM3");
  EXPECT_EQ(
      dialogs.records(),
      (std::vector<DialogRecord>{
          DialogRecord::Message("Could not read Command Directory file: mine.dir", "Error",
                                MessageIcon::kNone),
          DialogRecord::Message("Cannot open UART", "Transport error", MessageIcon::kError)}));
}

TEST_F(WorkbenchAppTest, QuitWithoutChangesAsksNothingAndWritesTheSettings) {
  temp.Write("TarvoVezazodir.ini", "; kept\n[Settings]\nLastFile=mine.dir\nOther=x\n");
  temp.Write("mine.dir", "#\r\n\"A\"\r\n01\r\n");
  WorkbenchApp& a = MakeApp();
  ASSERT_TRUE(a.Start());
  ASSERT_TRUE(a.port().UartIsOpen());
  a.log().SetInterpretTraffic(false);
  a.uart_settings().speed_text = "57600";  // changed in the form, never applied
  EXPECT_TRUE(a.Shutdown());
  EXPECT_TRUE(dialogs.records().empty());
  EXPECT_FALSE(a.port().UartIsOpen());
  EXPECT_EQ(a.status_text(), "UART not open");
  // The Open dialog was not used in this run: "LastFile" goes back to its default.
  EXPECT_EQ(temp.Read("TarvoVezazodir.ini"),
            "; kept\n[Settings]\nLastFile=commands.dir\nOther=x\nInterpretTraffic=0\n"
            "ComPort=1\nBps=57600\nParity=0\nStopBit=1\nCts=1\n");
  EXPECT_TRUE(a.Shutdown());  // once closed, nothing more happens
  EXPECT_TRUE(dialogs.records().empty());
}

TEST_F(WorkbenchAppTest, CancelAtTheQuestionKeepsEverythingOpen) {
  WorkbenchApp& a = MakeApp();
  ASSERT_TRUE(a.Start());
  ChangeDirectory();
  a.log().SetAsciiLog(true, temp.path().string());
  dialogs.QueueAnswer(Answer::kCancel);
  EXPECT_FALSE(a.Shutdown());
  EXPECT_TRUE(a.port().UartIsOpen());
  EXPECT_TRUE(a.log().AsciiLogOn());
  EXPECT_FALSE(std::filesystem::exists(options.settings_path));
  EXPECT_EQ(dialogs.records(), std::vector<DialogRecord>{kSaveChanges});
}

TEST_F(WorkbenchAppTest, CancelledSaveDialogStillQuits) {
  WorkbenchApp& a = MakeApp();
  ASSERT_TRUE(a.Start());
  ChangeDirectory();
  a.log().SetAsciiLog(true, temp.path().string());
  dialogs.QueueAnswer(Answer::kYes);
  dialogs.QueueFileName(std::nullopt);
  EXPECT_TRUE(a.Shutdown());
  EXPECT_FALSE(a.log().AsciiLogOn());
  EXPECT_FALSE(a.port().UartIsOpen());
  EXPECT_TRUE(std::filesystem::exists(options.settings_path));
}

TEST_F(WorkbenchAppTest, FailedSaveAsksAgainInsteadOfQuitting) {
  WorkbenchApp& a = MakeApp();
  ASSERT_TRUE(a.Start());
  ChangeDirectory();
  const std::string bad = temp.File("missing-folder/commands.dir");
  dialogs.QueueAnswer(Answer::kYes);
  dialogs.QueueFileName(bad);
  dialogs.QueueAnswer(Answer::kYes);
  dialogs.QueueFileName(temp.File("saved.dir"));
  EXPECT_TRUE(a.Shutdown());
  EXPECT_EQ(dialogs.records(),
            (std::vector<DialogRecord>{
                kSaveChanges,
                DialogRecord::SaveFile("Save Command Directory", "Command Directory|*.dir", "dir",
                                       "commands.dir"),
                DialogRecord::Message("Could not create Command Directory file: " + bad, "Error",
                                      MessageIcon::kNone),
                kSaveChanges,
                DialogRecord::SaveFile("Save Command Directory", "Command Directory|*.dir", "dir",
                                       bad)}));
  EXPECT_FALSE(temp.Read("saved.dir").empty());
  EXPECT_EQ(Settings().Get("Settings", "LastFile"), "commands.dir");
}

TEST_F(WorkbenchAppTest, AStoredPortTooLongForItsBoxIsRefusedAndSaid) {
  temp.Write("TarvoVezazodir.ini", "[Settings]\nComPort=999\nLastFile=mine.dir\n");
  WorkbenchApp& a = MakeApp();
  a.Start();
  // The form shows what is opened: COM1, not "99" in the box and COM999 on the line.
  EXPECT_EQ(a.uart_settings().port_text, "1");
  EXPECT_EQ(a.status_text().find("COM999"), std::string::npos) << a.status_text();
  ASSERT_GE(dialogs.records().size(), 2u);
  EXPECT_EQ(dialogs.records()[1],
            DialogRecord::Message(
                "ComPort=999 is longer than its box holds (2 digits); 1 is used instead.",
                "Settings", MessageIcon::kWarning));
}

TEST_F(WorkbenchAppTest, LastFileIsTheOpenDialogsName) {
  temp.Write("other.dir", "#\r\n\"A\"\r\n01\r\n");
  WorkbenchApp& a = MakeApp();
  ASSERT_TRUE(a.Start());
  dialogs.QueueFileName(temp.File("other.dir"));
  a.directory().Open();
  ASSERT_TRUE(a.Shutdown());
  EXPECT_EQ(Settings().Get("Settings", "LastFile"), temp.File("other.dir"));
}

TEST_F(WorkbenchAppTest, UnwritableSettingsAreReportedAndTheProgramStillEnds) {
  temp.Write("a-file", "");
  options.settings_path = temp.path() / "a-file" / "TarvoVezazodir.ini";
  WorkbenchApp& a = MakeApp();
  ASSERT_TRUE(a.Start());
  EXPECT_TRUE(a.Shutdown());
  EXPECT_EQ(dialogs.records(),
            (std::vector<DialogRecord>{
                DialogRecord::Message("Ini file could not be saved!\nFile is write protected",
                                      "Warning", MessageIcon::kWarning),
                DialogRecord::Message(
                    "Error while saving the settings!\nSee if the \"settings.ini\" file is read "
                    "only!",
                    "Error", MessageIcon::kError)}));
}

TEST_F(WorkbenchAppTest, FailedStartStillWritesTheSettings) {
  options.definitions_folder = temp.path();
  WorkbenchApp& a = MakeApp();
  ASSERT_FALSE(a.Start());
  EXPECT_TRUE(a.Shutdown());
  EXPECT_EQ(Settings().Get("Settings", "ComPort"), "1");
  EXPECT_EQ(Settings().Get("Settings", "InterpretTraffic"), "1");
}

TEST_F(WorkbenchAppTest, SettingsPathFollowsTheProgramFolder) {
  EXPECT_EQ(SettingsPathFor(temp.path(), "/cfg"), temp.path() / "TarvoVezazodir.ini");
  EXPECT_EQ(SettingsPathFor(temp.path() / "missing", "/cfg"),
            std::filesystem::path("/cfg/tarvo/TarvoVezazodir.ini"));
  ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
  EXPECT_EQ(ConfigHome(), std::filesystem::path("/xdg"));
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("XDG_CONFIG_HOME", "relative", 1);
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(ConfigHome(), std::filesystem::path("/home/someone/.config"));
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace tarvo::vezazodir
