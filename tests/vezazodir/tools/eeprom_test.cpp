#include <gtest/gtest.h>

#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_user_dialogs.h"
#include "proto/frame.h"
#include "tests/support/hex.h"
#include "tests/vezazodir/tools/row_name.h"
#include "vezazodir/tools/eeprom_dump.h"
#include "vezazodir/tools/eeprom_reader.h"

namespace tarvo::vezazodir {
namespace {

using namespace std::chrono_literals;
using platform::DialogRecord;
using platform::MessageIcon;
using testing::Bytes;

DialogRecord Plain(std::string_view text) {
  return DialogRecord::Message(text, "TarvoVezazodir", MessageIcon::kNone);
}

struct DumpCase {
  std::string name;
  uint32_t address;
  std::vector<uint8_t> bytes;
  std::vector<std::string> lines;
};

void PrintTo(const DumpCase& row, std::ostream* out) {
  *out << row.name;
}

class DumpLinesTest : public ::testing::TestWithParam<DumpCase> {};

TEST_P(DumpLinesTest, Formats) {
  std::vector<std::string> lines;
  AppendDumpLines(lines, GetParam().address, GetParam().bytes);
  EXPECT_EQ(lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DumpLinesTest,
    ::testing::Values(
        DumpCase{"zeros-look-like-the-initial-line",
                 0,
                 Bytes("00*16"),
                 {"0000 00 00 00 00 00 00 00 00 - 00 00 00 00 00 00 00 00                 "}},
        DumpCase{"characters",
                 0x1FF0,
                 Bytes("41 0D B0 7E 20 1F 61 62 63 64 65 66 67 68 69 FF"),
                 {"1FF0 41 0D B0 7E 20 1F 61 62 - 63 64 65 66 67 68 69 FF A \xB0~  abcdefghi\xFF"}},
        DumpCase{"two-lines-address-steps-16",
                 0x00A0,
                 Bytes("30*20"),
                 {"00A0 30 30 30 30 30 30 30 30 - 30 30 30 30 30 30 30 30 0000000000000000",
                  "00B0 30 30 30 30" + std::string(12 * 3 + 2, ' ') + " 0000"}},
        DumpCase{"short-line-keeps-the-character-column",
                 0x0008,
                 Bytes("41 42 43 44 45 46 47 48 49"),
                 {"0008 41 42 43 44 45 46 47 48 - 49" + std::string(7 * 3, ' ') + " ABCDEFGHI"}},
        DumpCase{"nothing", 0, {}, {}}),
    testing::RowName());

TEST(DumpLinesTest, InitialLineHasTheShapeOfADumpLine) {
  std::vector<std::string> lines;
  AppendDumpLines(lines, 0, Bytes("00*16"));
  EXPECT_EQ(lines[0].size(), kEepromInitialLine.size());
  EXPECT_EQ(lines[0].substr(0, 55), kEepromInitialLine.substr(0, 55));
}

TEST(ReadNvsRequestTest, IsAWholeTenByteFrame) {
  const auto frame = MakeReadNvsRequest(0x1FE0, 32);
  EXPECT_EQ(testing::Hex(frame.data(), frame.size()), "02 52 72 03 00 C7 E0 1F 20 03");
}

// A module holding 8192 bytes, answering each request as it arrives.
class EepromReaderTest : public ::testing::Test {
 protected:
  EepromReaderTest() {
    for (std::size_t i = 0; i < eeprom_.size(); ++i) eeprom_[i] = static_cast<uint8_t>(i * 13);
    reader_.SetLinesAdded(
        [this](std::span<const std::string> lines) { updates_.push_back(lines.size()); });
  }

  bool Send(std::span<const uint8_t> frame) {
    if (refuse_) return false;
    const auto parsed = proto::ParseFrame(frame);
    EXPECT_TRUE(parsed && parsed->type == 0x52 && parsed->opcode == 0x72 &&
                parsed->payload.size() == 3);
    requests_.push_back(
        {static_cast<uint16_t>(parsed->payload[0] | parsed->payload[1] << 8), parsed->payload[2]});
    return true;
  }

  std::vector<uint8_t> Confirm(uint16_t address, std::size_t count) const {
    std::vector<uint8_t> payload = {0, static_cast<uint8_t>(address & 0xFF),
                                    static_cast<uint8_t>(address >> 8),
                                    static_cast<uint8_t>(count)};
    payload.insert(payload.end(), eeprom_.begin() + address, eeprom_.begin() + address + count);
    return payload;
  }

  void AnswerLast() {
    const auto [address, count] = requests_.back();
    reader_.OnConfirm(Confirm(address, count));
  }

  struct Request {
    uint16_t address;
    uint8_t count;
    bool operator==(const Request&) const = default;
  };

  std::array<uint8_t, 8192> eeprom_{};
  platform::FakeClock clock_;
  platform::FakeUserDialogs dialogs_;
  EepromReader reader_{[this](std::span<const uint8_t> f) { return Send(f); }, clock_, dialogs_};
  std::vector<Request> requests_;
  std::vector<std::size_t> updates_;
  bool refuse_ = false;
};

TEST_F(EepromReaderTest, FullReadIs35BlocksAnd512Lines) {
  reader_.Start();
  EXPECT_FALSE(reader_.RefreshEnabled());
  for (int guard = 0; guard < 100 && reader_.state() == EepromState::kReading; ++guard) {
    AnswerLast();
  }
  ASSERT_EQ(requests_.size(), 35u);
  for (std::size_t i = 0; i < 34; ++i) {
    EXPECT_EQ(requests_[i], (Request{static_cast<uint16_t>(i * 240), 240})) << i;
  }
  EXPECT_EQ(requests_[34], (Request{8160, 32}));
  EXPECT_EQ(reader_.state(), EepromState::kComplete);
  EXPECT_TRUE(reader_.RefreshEnabled());
  EXPECT_EQ(reader_.Progress(), 8192u);
  ASSERT_EQ(reader_.Lines().size(), 512u);
  EXPECT_EQ(reader_.Lines().front().substr(0, 5), "0000 ");
  EXPECT_EQ(reader_.Lines().back().substr(0, 5), "1FF0 ");
  EXPECT_EQ(updates_.size(), 35u);  // one update of the text area per confirm
  EXPECT_EQ(updates_.front(), 15u);
  EXPECT_TRUE(dialogs_.records().empty());

  reader_.Start();  // "Refresh": a new read from address 0
  EXPECT_TRUE(reader_.Lines().empty());
  EXPECT_EQ(reader_.Progress(), 0u);
  EXPECT_EQ(requests_.back(), (Request{0, 240}));
}

TEST_F(EepromReaderTest, MisalignedAddressShowsErrorAndGoesOnFromThere) {
  reader_.Start();
  reader_.OnConfirm(Confirm(0x0008, 240));
  EXPECT_EQ(dialogs_.records(), std::vector{Plain("ERROR")});
  ASSERT_EQ(reader_.Lines().size(), 15u);
  EXPECT_EQ(reader_.Lines()[0].substr(0, 5), "0008 ");
  EXPECT_EQ(reader_.Lines()[14].substr(0, 5), "00E8 ");
  EXPECT_EQ(requests_.back(), (Request{0x00F8, 240}));
  EXPECT_EQ(reader_.Progress(), 0xF8u);
}

struct BadConfirm {
  std::string name;
  std::vector<uint8_t> payload;
};

class EepromFailureTest : public EepromReaderTest,
                          public ::testing::WithParamInterface<BadConfirm> {};

TEST_P(EepromFailureTest, StopsWithTheMessage) {
  reader_.Start();
  AnswerLast();
  reader_.OnConfirm(GetParam().payload);
  EXPECT_EQ(dialogs_.records(), std::vector{Plain("Failed to read data from the EEPROM.")});
  EXPECT_EQ(reader_.state(), EepromState::kFailed);
  EXPECT_EQ(reader_.Lines().size(), 15u);  // the lines shown so far stay
  EXPECT_EQ(requests_.size(), 2u);
  EXPECT_TRUE(reader_.RefreshEnabled());
  clock_.Advance(2s);
  EXPECT_EQ(dialogs_.records().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Confirms, EepromFailureTest,
                         ::testing::Values(BadConfirm{"status-not-0", Bytes("12 F0 00 F0 00*240")},
                                           BadConfirm{"count-0", Bytes("00 F0 00 00")},
                                           BadConfirm{"count-but-no-bytes", Bytes("00 F0 00 F0")},
                                           BadConfirm{"no-header", Bytes("00 F0")},
                                           BadConfirm{"empty", {}}),
                         testing::RowName());

TEST_F(EepromReaderTest, CountByteLargerThanThePayloadShowsOnlyWhatItHolds) {
  reader_.Start();
  auto payload = Confirm(0, 20);
  payload[3] = 240;  // claims 240 bytes, holds 20
  reader_.OnConfirm(payload);
  ASSERT_EQ(reader_.Lines().size(), 2u);
  // Bytes 16 to 19 hold D0 DD EA F7; nothing after them is shown.
  EXPECT_EQ(reader_.Lines()[1], "0010 D0 DD EA F7" + std::string(38, ' ') + " \xD0\xDD\xEA\xF7");
  // The next request starts right after the 20 bytes shown.
  EXPECT_EQ(requests_.back(), (Request{20, 240}));
  EXPECT_EQ(reader_.Progress(), 20u);
}

TEST_F(EepromReaderTest, TimeoutEnablesRefreshWithoutAMessage) {
  reader_.Start();
  AnswerLast();
  clock_.Advance(999ms);
  EXPECT_EQ(reader_.state(), EepromState::kReading);
  clock_.Advance(1ms);
  EXPECT_EQ(reader_.state(), EepromState::kTimedOut);
  EXPECT_TRUE(reader_.RefreshEnabled());
  EXPECT_TRUE(dialogs_.records().empty());
  EXPECT_EQ(reader_.Lines().size(), 15u);
  AnswerLast();  // too late: ignored
  EXPECT_EQ(reader_.Lines().size(), 15u);
  EXPECT_EQ(requests_.size(), 2u);
}

TEST_F(EepromReaderTest, ConfirmsWithoutAReadAreIgnored) {
  reader_.OnConfirm(Confirm(0, 240));
  reader_.Start();
  reader_.Close();
  reader_.OnConfirm(Confirm(0, 240));
  EXPECT_TRUE(reader_.Lines().empty());
  EXPECT_EQ(requests_.size(), 1u);
}

TEST_F(EepromReaderTest, RefusedRequestEndsTheRead) {
  refuse_ = true;
  reader_.Start();
  EXPECT_EQ(reader_.state(), EepromState::kFailed);
  EXPECT_TRUE(reader_.RefreshEnabled());
  EXPECT_FALSE(clock_.NextDue().has_value());
}

}  // namespace
}  // namespace tarvo::vezazodir
