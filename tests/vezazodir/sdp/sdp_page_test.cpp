#include "vezazodir/sdp/sdp_page.h"

#include <gtest/gtest.h>

#include "platform/fakes/fake_user_dialogs.h"
#include "tests/support/hex.h"
#include "tests/vezazodir/tools/row_name.h"
#include "vezazodir/sdp/sdp_wizard.h"

namespace tarvo::vezazodir {
namespace {

using platform::DialogRecord;
using platform::MessageIcon;

DialogRecord Plain(std::string_view text) {
  return DialogRecord::Message(text, "TarvoVezazodir", MessageIcon::kNone);
}

std::string HexFrom(const std::vector<uint8_t>& frame, std::size_t offset) {
  return testing::Hex(frame.data() + offset, frame.size() - offset);
}

// Every page as it first shows: port 1, the four security boxes ticked, the initial name and boxes.
// The frames from offset 6 (length and checksum are the editor's).
struct InitialPage {
  std::string name;
  SdpProfile profile;
  std::string page_class;
  std::string caption;
  std::string from_offset_6;
};

void PrintTo(const InitialPage& row, std::ostream* out) {
  *out << row.name;
}

class InitialPageTest : public ::testing::TestWithParam<InitialPage> {};

TEST_P(InitialPageTest, BuildsItsRecord) {
  platform::FakeUserDialogs dialogs;
  SdpPage page(GetParam().profile);
  EXPECT_EQ(page.info().page_class, GetParam().page_class);
  EXPECT_EQ(page.info().caption, GetParam().caption);
  EXPECT_EQ(page.PortText(), "1");
  const auto frame = page.Create(dialogs);
  ASSERT_TRUE(frame.has_value());
  EXPECT_TRUE(dialogs.records().empty());
  EXPECT_EQ(testing::Hex(frame->data(), 6), "02 52 31 00 00 00");
  EXPECT_EQ(HexFrom(*frame, 6), GetParam().from_offset_6);
  const std::size_t record_length = (*frame)[9] | ((*frame)[10] << 8);
  EXPECT_EQ(record_length, frame->size() - 12);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, InitialPageTest,
    ::testing::Values(
        InitialPage{"serial-port", SdpProfile::kSerialPort, "TGenericSdpForm", "GenericSdpForm",
                    "01 22 44 47 00 00 00 0A 00 00 00 00 01 00 35 03 19 01 11 04 00 35 0C 35 03 19 "
                    "00 01 35 05 19 03 00 08 01 05 00 35 03 19 02 10 06 00 35 09 09 6E 65 09 6A 00 "
                    "09 00 01 09 00 35 08 35 06 19 01 11 09 00 01 00 01 25 05 43 4F 4D 31 00 03"},
        InitialPage{"headset", SdpProfile::kHeadset, "THeadsetSdpForm",
                    "Create Headset Service Record",
                    "01 22 44 51 00 00 00 0A 00 00 00 00 01 00 35 06 19 08 11 19 03 12 04 00 35 0C "
                    "35 03 19 00 01 35 05 19 03 00 08 01 05 00 35 03 19 02 10 06 00 35 09 09 6E 65 "
                    "09 6A 00 09 00 01 09 00 35 08 35 06 19 08 11 09 00 01 00 01 25 08 48 65 61 64 "
                    "73 65 74 00 02 03 28 00 03"},
        InitialPage{"headset-gateway", SdpProfile::kHeadsetGateway, "TGatewaySdpForm",
                    "Create Gateway Service Record",
                    "01 22 44 53 00 00 00 0A 00 00 00 00 01 00 35 06 19 12 11 19 03 12 04 00 35 0C "
                    "35 03 19 00 01 35 05 19 03 00 08 01 05 00 35 03 19 02 10 06 00 35 09 09 6E 65 "
                    "09 6A 00 09 00 01 09 00 35 08 35 06 19 08 11 09 00 01 00 01 25 0E 56 6F 69 63 "
                    "65 20 47 61 74 65 77 61 79 00 03"},
        InitialPage{"handsfree", SdpProfile::kHandsfree, "THandsfreeSdpForm", "HandsfreeSdpForm",
                    "01 22 44 54 00 00 00 0A 00 00 00 00 01 00 35 06 19 1E 11 19 03 12 04 00 35 0C "
                    "35 03 19 00 01 35 05 19 03 00 08 01 05 00 35 03 19 02 10 06 00 35 09 09 6E 65 "
                    "09 6A 00 09 00 01 09 00 35 08 35 06 19 1E 11 09 01 01 00 01 25 0A 48 61 6E 64 "
                    "73 66 72 65 65 00 11 03 09 00 00 03"},
        InitialPage{"handsfree-gateway", SdpProfile::kHandsfreeGateway, "THandsfreeAgwSdpForm",
                    "Create Gateway Service Record",
                    "01 22 44 5C 00 00 00 0A 00 00 00 00 01 00 35 06 19 1F 11 19 03 12 04 00 35 0C "
                    "35 03 19 00 01 35 05 19 03 00 08 01 05 00 35 03 19 02 10 06 00 35 09 09 6E 65 "
                    "09 6A 00 09 00 01 09 00 35 08 35 06 19 1E 11 09 01 01 00 01 25 0E 56 6F 69 63 "
                    "65 20 67 61 74 65 77 61 79 00 01 03 08 01 11 03 09 09 00 03"},
        InitialPage{"dun", SdpProfile::kDun, "TDunSdpForm", "Create DUN Service Record",
                    "01 22 44 59 00 00 00 0A 00 00 00 00 01 00 35 03 19 03 11 04 00 35 0C 35 03 19 "
                    "00 01 35 05 19 03 00 08 01 05 00 35 03 19 02 10 06 00 35 09 09 6E 65 09 6A 00 "
                    "09 00 01 09 00 35 08 35 06 19 03 11 09 00 01 00 01 25 13 44 69 61 6C 2D 75 70 "
                    "20 4E 65 74 77 6F 72 6B 69 6E 67 00 05 03 28 00 03"},
        InitialPage{"fax", SdpProfile::kFax, "TFaxSdpForm", "Create FAX Service Record",
                    "01 22 44 59 00 00 00 0A 00 00 00 00 01 00 35 06 19 11 11 19 04 12 04 00 35 0C "
                    "35 03 19 00 01 35 05 19 03 00 08 01 05 00 35 03 19 02 10 06 00 35 09 09 6E 65 "
                    "09 6A 00 09 00 01 09 00 35 08 35 06 19 11 11 09 00 01 00 01 25 04 46 61 78 00 "
                    "02 03 28 00 03 03 28 00 04 03 28 00 05 03 28 00 03"},
        InitialPage{"opp-server", SdpProfile::kOppServer, "TOPPServerSdpForm",
                    "Create OPP Server Service Record",
                    "01 22 44 5E 00 00 00 0A 00 00 00 00 01 00 35 03 19 05 11 04 00 35 11 35 03 19 "
                    "00 01 35 05 19 03 00 08 01 35 03 19 08 00 05 00 35 03 19 02 10 06 00 35 09 09 "
                    "6E 65 09 6A 00 09 00 01 09 00 35 08 35 06 19 05 11 09 00 01 00 01 25 11 4F 42 "
                    "45 58 20 4F 62 6A 65 63 74 20 50 75 73 68 00 03 03 35 02 08 FF 03"},
        InitialPage{"ftp-server", SdpProfile::kFtpServer, "TFTPServerSdpForm",
                    "Create FTP Server Service Record",
                    "01 22 44 5A 00 00 00 0A 00 00 00 00 01 00 35 03 19 06 11 04 00 35 11 35 03 19 "
                    "00 01 35 05 19 03 00 08 01 35 03 19 08 00 05 00 35 03 19 02 10 06 00 35 09 09 "
                    "6E 65 09 6A 00 09 00 01 09 00 35 08 35 06 19 06 11 09 00 01 00 01 25 13 4F 42 "
                    "45 58 20 46 69 6C 65 20 54 72 61 6E 73 66 65 72 00 03"},
        InitialPage{"sync-server", SdpProfile::kSyncServer, "TSyncServerSdpForm",
                    "Create Sync Server Service Record",
                    "01 22 44 68 00 00 00 0A 00 00 00 00 01 00 35 03 19 04 11 04 00 35 11 35 03 19 "
                    "00 01 35 05 19 03 00 08 01 35 03 19 08 00 05 00 35 03 19 02 10 06 00 35 09 09 "
                    "6E 65 09 6A 00 09 00 01 09 00 35 08 35 06 19 04 11 09 00 01 00 01 25 15 49 72 "
                    "4D 43 20 53 79 6E 63 68 72 6F 6E 69 7A 61 74 69 6F 6E 00 01 03 35 08 08 01 08 "
                    "03 08 05 08 06 03"},
        InitialPage{"sync-client", SdpProfile::kSyncClient, "TSyncClientSdpForm",
                    "Create Sync Client Service Record",
                    "01 22 44 5C 00 00 00 0A 00 00 00 00 01 00 35 03 19 07 11 04 00 35 11 35 03 19 "
                    "00 01 35 05 19 03 00 08 01 35 03 19 08 00 05 00 35 03 19 02 10 06 00 35 09 09 "
                    "6E 65 09 6A 00 09 00 01 09 00 35 08 35 06 19 04 11 09 00 01 00 01 25 15 53 79 "
                    "6E 63 20 43 6F 6D 6D 61 6E 64 20 53 65 72 76 69 63 65 00 03"}),
    testing::RowName());

// Settings changed on a page and the bytes that end its record (before the end byte).
struct Options {
  std::string name;
  SdpProfile profile;
  std::vector<std::pair<std::string, bool>> boxes;
  std::string record_end;
};

void PrintTo(const Options& row, std::ostream* out) {
  *out << row.name;
}

class ProfileOptionsTest : public ::testing::TestWithParam<Options> {};

TEST_P(ProfileOptionsTest, EndTheRecord) {
  platform::FakeUserDialogs dialogs;
  SdpPage page(GetParam().profile);
  for (const auto& [key, on] : GetParam().boxes) ASSERT_TRUE(page.SetBox(key, on)) << key;
  const auto frame = page.Create(dialogs);
  ASSERT_TRUE(frame.has_value());
  const std::string hex = HexFrom(*frame, 0);
  const std::string tail = GetParam().record_end + " 03";
  ASSERT_GE(hex.size(), tail.size());
  EXPECT_EQ(hex.substr(hex.size() - tail.size()), tail);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, ProfileOptionsTest,
    ::testing::Values(
        Options{"headset-remote-volume",
                SdpProfile::kHeadset,
                {{"remote-volume", true}},
                "74 00 02 03 28 01"},
        Options{"handsfree-cli-only", SdpProfile::kHandsfree, {{"cli", true}}, "11 03 09 04 00"},
        Options{"handsfree-all-five",
                SdpProfile::kHandsfree,
                {{"ec-nr", true},
                 {"call-waiting", true},
                 {"cli", true},
                 {"voice-recognition", true},
                 {"remote-volume", true}},
                "11 03 09 1F 00"},
        Options{"handsfree-gateway-no-reject-all-features",
                SdpProfile::kHandsfreeGateway,
                {{"reject-call", false},
                 {"ec-nr", true},
                 {"voice-recognition", true},
                 {"voice-tag", true}},
                "01 03 08 00 11 03 09 1F 00"},
        Options{"handsfree-gateway-no-features",
                SdpProfile::kHandsfreeGateway,
                {{"three-way", false}, {"inband-ring", false}},
                "01 03 08 01 11 03 09 00 00"},
        Options{"dun-audio-feedback", SdpProfile::kDun, {{"audio-feedback", true}}, "05 03 28 01"},
        Options{"fax-class-2-only",
                SdpProfile::kFax,
                {{"class2", true}},
                "02 03 28 00 03 03 28 00 04 03 28 01 05 03 28 00"},
        Options{"fax-class-1-and-audio",
                SdpProfile::kFax,
                {{"class1", true}, {"audio-feedback", true}},
                "02 03 28 01 03 03 28 00 04 03 28 00 05 03 28 01"},
        Options{"opp-vcard21-and-any",
                SdpProfile::kOppServer,
                {{"vcard21", true}},
                "03 03 35 04 08 01 08 FF"},
        Options{"opp-all-in-fixed-order",
                SdpProfile::kOppServer,
                {{"vmessage", true},
                 {"vcard21", true},
                 {"vnote", true},
                 {"ical20", true},
                 {"vcal10", true},
                 {"vcard30", true}},
                "03 03 35 0E 08 01 08 02 08 03 08 04 08 05 08 06 08 FF"},
        Options{"opp-none-leaves-the-attribute-out",
                SdpProfile::kOppServer,
                {{"any", false}},
                "50 75 73 68 00"},
        Options{"sync-server-none",
                SdpProfile::kSyncServer,
                {{"phonebook", false}, {"calendar", false}, {"notes", false}, {"messages", false}},
                "01 03 35 00"},
        Options{"sync-server-calendar-and-messages",
                SdpProfile::kSyncServer,
                {{"phonebook", false}, {"notes", false}},
                "01 03 35 04 08 03 08 06"}),
    testing::RowName());

TEST(SdpPageTest, SecurityBoxesSetTheFlagBytes) {
  platform::FakeUserDialogs dialogs;
  struct Row {
    const char* name;
    std::vector<std::string> cleared;
    const char* port;
    const char* bytes_6_to_8;
  };
  const Row rows[] = {
      {"port-30-all-ticked", {}, "30", "1E 22 44"},
      {"none-ticked", {"auth-in", "auth-out", "enc-in", "enc-out"}, "1", "01 00 00"},
      {"incoming-only", {"auth-out", "enc-out"}, "2", "02 02 04"},
      {"outgoing-only", {"auth-in", "enc-in"}, "3", "03 20 40"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    SdpPage page(SdpProfile::kSerialPort);
    page.SetPortText(row.port);
    for (const auto& key : row.cleared) ASSERT_TRUE(page.SetBox(key, false));
    const auto frame = page.Create(dialogs);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(testing::Hex(frame->data() + 6, 3), row.bytes_6_to_8);
  }
}

TEST(SdpPageTest, PortOutsideOneToThirtyIsRefused) {
  for (const char* text : {"0", "31", "abc", "-1", "", "1x"}) {
    SCOPED_TRACE(text);
    platform::FakeUserDialogs dialogs;
    SdpPage page(SdpProfile::kHeadset);
    page.SetPortText(text);
    EXPECT_FALSE(page.Create(dialogs).has_value());
    EXPECT_EQ(dialogs.records(),
              std::vector{Plain("Invalid Local Port Number. The valid range is 1-30.")});
    EXPECT_EQ(page.PortText(), text);  // the page keeps what the user typed
  }
}

TEST(SdpPageTest, ServiceNameTooLongIsRefused) {
  platform::FakeUserDialogs dialogs;
  SdpPage serial(SdpProfile::kSerialPort);
  serial.SetServiceName(std::string(254, 'n'));
  EXPECT_TRUE(serial.Create(dialogs).has_value());
  serial.SetServiceName(std::string(255, 'n'));
  EXPECT_FALSE(serial.Create(dialogs).has_value());

  SdpPage push(SdpProfile::kOppServer);
  for (const auto& option : push.info().options) push.SetBox(option.key, true);
  push.SetServiceName(std::string(239, 'n'));  // 102 bytes without a name: 238 fit
  EXPECT_FALSE(push.Create(dialogs).has_value());
  EXPECT_EQ(dialogs.records(),
            (std::vector{Plain("The service name is too long: it has 255 characters, and this "
                               "record has room for 254."),
                         Plain("The service name is too long: it has 239 characters, and this "
                               "record has room for 238.")}));
}

TEST(SdpPageTest, UnknownBoxIsNotOnThePage) {
  SdpPage page(SdpProfile::kFtpServer);
  EXPECT_FALSE(page.SetBox("any", true));
  EXPECT_FALSE(page.SetBox("reject-call", true));
  EXPECT_TRUE(page.SetBox("enc-out", false));
}

TEST(SdpWizardTest, ProfileChoiceAndPagesThatKeepTheirSettings) {
  SdpWizard wizard;
  const auto entries = SdpWizard::Entries();
  ASSERT_EQ(entries.size(), 14u);
  EXPECT_EQ(entries[wizard.Selected()].label, "Headset");
  EXPECT_EQ(entries[13].label, "BIP Archived Objects Service");
  for (std::size_t i = 11; i < 14; ++i) {
    EXPECT_FALSE(entries[i].enabled());
    EXPECT_FALSE(wizard.Select(i));
  }
  EXPECT_EQ(SdpWizard::IntroLines().size(), 9u);
  EXPECT_EQ(SdpWizard::IntroLines()[2], "");

  ASSERT_TRUE(wizard.Select(7));
  SdpPage& push = wizard.Next();
  EXPECT_EQ(push.info().caption, "Create OPP Server Service Record");
  push.SetServiceName("mine");
  push.SetBox("vnote", true);
  ASSERT_TRUE(wizard.Select(0));  // "< &Back", another profile, and back again
  EXPECT_EQ(wizard.Next().info().profile, SdpProfile::kSerialPort);
  ASSERT_TRUE(wizard.Select(7));
  EXPECT_EQ(&wizard.Next(), &push);
  EXPECT_EQ(push.ServiceName(), "mine");
  EXPECT_TRUE(push.OptionChecked(4));
}

TEST(SdpProfilesTest, EveryProfileHasAKeyAndItsEntry) {
  for (const auto& info : SdpProfiles()) {
    SCOPED_TRACE(info.key);
    EXPECT_EQ(FindSdpProfile(info.key), info.profile);
    EXPECT_EQ(SdpWizard::Entries()[static_cast<std::size_t>(info.profile)].label, info.entry);
  }
  EXPECT_EQ(FindSdpProfile("bip"), std::nullopt);
}

}  // namespace
}  // namespace tarvo::vezazodir
