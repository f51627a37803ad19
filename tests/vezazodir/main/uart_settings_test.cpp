#include "vezazodir/main/uart_settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_user_dialogs.h"
#include "platform/pty_pair.h"
#include "tests/vezazodir/main/temp_folder.h"

namespace tarvo::vezazodir {
namespace {

using platform::DialogRecord;
using platform::IniFile;
using platform::MessageIcon;
using platform::Parity;
using platform::StopBits;

TEST(UartSettings, MissingKeysTakeTheirDefaults) {
  UartSettings settings;
  settings.rts_mode = RtsMode::kManual;
  LoadUartSettings(IniFile::Parse(""), settings);
  UartSettings expected;
  expected.port_text = "1";
  EXPECT_EQ(settings, expected);
  EXPECT_EQ(expected.speed_text, "115200");
  EXPECT_TRUE(expected.cts);
}

TEST(UartSettings, StoredValues) {
  struct Row {
    const char* name;
    const char* file;
    UartSettings expected;
    std::string refused = {};
  };
  const Row rows[] = {
      {"all_keys",
       "[Settings]\nComPort=7\nBps=9600\nParity=2\nStopBit=2\nCts=0\n",
       {"7", "9600", StopBits::kTwo, Parity::kEven, RtsMode::kLowLevelDriver, false}},
      {"odd_parity",
       "[settings]\nparity=1\n",
       {"1", "115200", StopBits::kOne, Parity::kOdd, RtsMode::kLowLevelDriver, true}},
      {"parity_7_reads_as_none_and_stop_bits_3_as_one",
       "[Settings]\nParity=7\nStopBit=3\n",
       {"1", "115200", StopBits::kOne, Parity::kNone, RtsMode::kLowLevelDriver, true}},
      {"any_number_but_0_is_true",
       "[Settings]\nCts=5\n",
       {"1", "115200", StopBits::kOne, Parity::kNone, RtsMode::kLowLevelDriver, true}},
      {"text_that_is_no_number_takes_the_default",
       "[Settings]\nComPort=abc\nBps=\n",
       {"1", "115200", StopBits::kOne, Parity::kNone, RtsMode::kLowLevelDriver, true}},
      // The form could show only "99" of 999 while COM999 opened: refused, and said so.
      {"port_longer_than_its_box_is_refused",
       "[Settings]\nComPort=999\nBps=9600\n",
       {"1", "9600", StopBits::kOne, Parity::kNone, RtsMode::kLowLevelDriver, true},
       "ComPort=999 is longer than its box holds (2 digits); 1 is used instead."},
      {"both_longer_than_their_boxes",
       "[Settings]\nComPort=-10\nBps=123456789\n",
       {"1", "115200", StopBits::kOne, Parity::kNone, RtsMode::kLowLevelDriver, true},
       "ComPort=-10 is longer than its box holds (2 digits); 1 is used instead.\n"
       "Bps=123456789 is longer than its box holds (8 digits); 115200 is used instead."},
      {"widest_values_that_fit",
       "[Settings]\nComPort=99\nBps=12345678\n",
       {"99", "12345678", StopBits::kOne, Parity::kNone, RtsMode::kLowLevelDriver, true}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UartSettings settings;
    settings.rts_mode = RtsMode::kHighLevelDriver;  // never stored: back to the low-level driver
    EXPECT_EQ(LoadUartSettings(IniFile::Parse(row.file), settings), row.refused);
    EXPECT_EQ(settings, row.expected);
  }
}

TEST(UartSettings, SaveWritesTheFiveKeys) {
  IniFile ini = IniFile::Parse("[Settings]\nComPort=3\nBps=57600\nLastFile=x.dir\n");
  SaveUartSettings(ini, {"12", "230400", StopBits::kTwo, Parity::kOdd, RtsMode::kManual, false});
  EXPECT_EQ(ini.Serialize(),
            "[Settings]\nComPort=12\nBps=230400\nLastFile=x.dir\nParity=1\nStopBit=2\nCts=0\n");

  // Texts that are no whole number leave their keys as they were.
  SaveUartSettings(ini,
                   {"1.5", "9.6", StopBits::kOne, Parity::kNone, RtsMode::kLowLevelDriver, true});
  EXPECT_EQ(ini.Get("Settings", "ComPort"), "12");
  EXPECT_EQ(ini.Get("Settings", "Bps"), "230400");
  EXPECT_EQ(ini.Get("Settings", "Cts"), "1");
}

TEST(UartSettings, EditRules) {
  EXPECT_TRUE(UartEditKeyPasses(U'7'));
  EXPECT_TRUE(UartEditKeyPasses(U'.'));
  EXPECT_TRUE(UartEditKeyPasses(U'\b'));
  EXPECT_FALSE(UartEditKeyPasses(U'a'));
  EXPECT_FALSE(UartEditKeyPasses(U'-'));
  std::string text;
  LeavePortEdit(text);
  EXPECT_EQ(text, "1");
  text = "";
  LeaveSpeedEdit(text);
  EXPECT_EQ(text, "9600");
  text = "0";
  LeaveSpeedEdit(text);
  EXPECT_EQ(text, "9600");
  text = "00";  // a whole number that is 0 all the same: refused when opening
  LeaveSpeedEdit(text);
  EXPECT_EQ(text, "00");
}

struct RequestCase {
  const char* name;
  UartSettings settings;
  std::optional<UartOpenRequest> request;
  const char* why;
};

class OpenRequests : public ::testing::TestWithParam<RequestCase> {};

TEST_P(OpenRequests, OnlyWholeNumbersReachThePort) {
  const RequestCase& row = GetParam();
  std::string why;
  const auto request = MakeUartOpenRequest(row.settings, why);
  ASSERT_EQ(request.has_value(), row.request.has_value()) << why;
  if (request) {
    EXPECT_EQ(request->port, row.request->port);
    EXPECT_EQ(request->speed, row.request->speed);
    EXPECT_EQ(request->line_options, row.request->line_options);
  } else {
    EXPECT_EQ(why, row.why);
  }
}

const RequestCase kRequestCases[] = {
    {"defaults",
     {},
     UartOpenRequest{2, 115200,
                     LineOptions{Parity::kNone, StopBits::kOne, true, RtsMode::kLowLevelDriver}},
     ""},
    {"all_options",
     {"07", "921600", StopBits::kTwo, Parity::kEven, RtsMode::kHighLevelDriver, false},
     UartOpenRequest{7, 921600,
                     LineOptions{Parity::kEven, StopBits::kTwo, false, RtsMode::kHighLevelDriver}},
     ""},
    {"manual_rts_and_odd_parity",
     {"255", "99999999", StopBits::kOne, Parity::kOdd, RtsMode::kManual, true},
     UartOpenRequest{255, 99999999,
                     LineOptions{Parity::kOdd, StopBits::kOne, true, RtsMode::kManual}},
     ""},
    {"port_with_a_point",
     {"1.5", "115200"},
     std::nullopt,
     "The port number \"1.5\" is not a whole number."},
    {"empty_port", {"", "115200"}, std::nullopt, "The port number \"\" is not a whole number."},
    {"negative_port_from_the_file",
     {"-3", "115200"},
     std::nullopt,
     "The port number \"-3\" is not a whole number."},
    {"port_0",
     {"0", "115200"},
     std::nullopt,
     "COM0 names no port: the port numbers go from 1 to 255."},
    {"port_256",
     {"256", "115200"},
     std::nullopt,
     "COM256 names no port: the port numbers go from 1 to 255."},
    {"huge_port",
     {"99999999999", "115200"},
     std::nullopt,
     "The port number \"99999999999\" is not a whole number."},
    {"speed_with_a_point",
     {"2", "1.5"},
     std::nullopt,
     "The speed \"1.5\" is not a whole number of bits per second."},
    {"speed_00", {"2", "00"}, std::nullopt, "A speed of 0 bits per second is not possible."},
};

INSTANTIATE_TEST_SUITE_P(Settings, OpenRequests, ::testing::ValuesIn(kRequestCases),
                         [](const auto& row) { return std::string(row.param.name); });

// COM7 pointed at a pty for the length of a test.
class PortsFile {
 public:
  PortsFile(const testing::TempFolder& temp, const std::string& device) {
    const std::string file = temp.File("ports.ini");
    temp.Write("ports.ini", "[Ports]\nCOM7=" + device + "\n");
    ::setenv("TARVO_PORTS_FILE", file.c_str(), 1);
  }
  ~PortsFile() { ::unsetenv("TARVO_PORTS_FILE"); }
};

TEST(ApplyUartSettings, OpensReopensAndRefuses) {
  testing::TempFolder temp;
  auto pty = platform::PtyPair::Create();
  ASSERT_TRUE(pty);
  const PortsFile ports(temp, pty->slave_path());
  platform::FakeClock clock;
  platform::FakeUserDialogs dialogs;
  UartPort port([](Notification) {}, clock);

  UartSettings settings{"7", "115200"};
  EXPECT_EQ(ApplyUartSettings(settings, port, dialogs), "UART COM7    115200Bps");
  EXPECT_TRUE(port.UartIsOpen());
  settings.speed_text = "57600";
  settings.rts_mode = RtsMode::kHighLevelDriver;
  EXPECT_EQ(ApplyUartSettings(settings, port, dialogs), "UART COM7    57600Bps");
  EXPECT_TRUE(port.UartIsOpen());

  settings.speed_text = "00";
  EXPECT_EQ(ApplyUartSettings(settings, port, dialogs), "UART ERROR COM7");
  EXPECT_FALSE(port.UartIsOpen());

  settings = {"9", "115200"};  // COM9 is /dev/ttyS8, which a test machine hardly has usable
  temp.Write("ports.ini", "[Ports]\nCOM9=" + temp.File("no-such-device") + "\n");
  EXPECT_EQ(ApplyUartSettings(settings, port, dialogs), "UART ERROR COM9");

  settings = {"1.5", "115200"};
  EXPECT_EQ(ApplyUartSettings(settings, port, dialogs), "UART ERROR COM1.5");

  EXPECT_EQ(dialogs.records(),
            (std::vector<DialogRecord>{
                DialogRecord::Message("Cannot open UART\nA speed of 0 bits per second is not "
                                      "possible.",
                                      "Transport error", MessageIcon::kError),
                DialogRecord::Message("Cannot open UART", "Transport error", MessageIcon::kError),
                DialogRecord::Message("Cannot open UART\nThe port number \"1.5\" is not a whole "
                                      "number.",
                                      "Transport error", MessageIcon::kError)}));
}

}  // namespace
}  // namespace tarvo::vezazodir
