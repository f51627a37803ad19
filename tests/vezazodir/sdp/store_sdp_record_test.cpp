#include "vezazodir/sdp/store_sdp_record.h"

#include <gtest/gtest.h>

#include "tests/support/hex.h"

namespace tarvo::vezazodir {
namespace {

std::string HexOf(const std::vector<uint8_t>& bytes) {
  return testing::Hex(bytes.data(), bytes.size());
}

TEST(StoreSdpRecordTest, SerialPortRecordByteForByte) {
  SdpRecordSettings settings;
  settings.local_port = 7;
  settings.authentication = 0x02;
  settings.encryption = 0x40;
  settings.service_name = "AB";
  const auto frame = BuildStoreSdpRecord(settings);
  EXPECT_EQ(HexOf(frame),
            "02 52 31 00 00 00 07 02 40 45 00 "
            "00 00 0A 00 00 00 00 "
            "01 00 35 03 19 01 11 "
            "04 00 35 0C 35 03 19 00 01 35 05 19 03 00 08 07 "
            "05 00 35 03 19 02 10 "
            "06 00 35 09 09 6E 65 09 6A 00 09 00 01 "
            "09 00 35 08 35 06 19 01 11 09 00 01 "
            "00 01 25 03 41 42 00 "
            "03");
}

TEST(StoreSdpRecordTest, RecordLengthCountsTheRecordForEveryNameLength) {
  for (std::size_t n : {0u, 1u, 100u, 254u}) {
    SCOPED_TRACE(n);
    SdpRecordSettings settings;
    settings.service_name.assign(n, 'x');
    const auto frame = BuildStoreSdpRecord(settings);
    EXPECT_EQ(frame.size(), n + 79);
    const std::size_t record_length = frame[9] | (frame[10] << 8);
    EXPECT_EQ(record_length, n + 67);
    EXPECT_EQ(record_length, frame.size() - 11 - 1);  // offset 11 up to the end byte
    EXPECT_EQ(frame.back(), 0x03);
  }
}

TEST(StoreSdpRecordTest, EmptyNameIsALoneZeroByte) {
  SdpRecordSettings settings;
  const auto frame = BuildStoreSdpRecord(settings);
  EXPECT_EQ(HexOf({frame.end() - 6, frame.end()}), "00 01 25 01 00 03");
}

TEST(StoreSdpRecordTest, LongestNameFitsItsElementAndTheEditor) {
  SdpRecordSettings serial;
  EXPECT_EQ(MaxServiceNameLength(serial), 254u);  // the element's length byte: 254 + 1
  // All seven formats of the object push page: the 340 bytes of a frame are the limit.
  SdpRecordSettings push;
  push.profile = SdpProfile::kOppServer;
  push.options.fill(true);
  const std::size_t max = MaxServiceNameLength(push);
  push.service_name.assign(max, 'n');
  EXPECT_EQ(BuildStoreSdpRecord(push).size(), 340u);
  EXPECT_LT(max, 254u);
}

TEST(StoreSdpRecordTest, PortTextIsADecimalNumberOrZero) {
  struct Row {
    const char* text;
    int port;
  };
  const Row rows[] = {{"1", 1},   {"30", 30}, {"031", 31},       {"+7", 7}, {"-3", -3},
                      {"", 0},    {"abc", 0}, {"1a", 0},         {" 5", 0}, {"+-5", 0},
                      {"5.0", 0}, {"-", 0},   {"99999999999", 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ParseLocalPort(row.text), row.port);
  }
}

}  // namespace
}  // namespace tarvo::vezazodir
