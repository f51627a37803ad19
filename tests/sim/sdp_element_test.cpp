// The records the module builds for the profile store requests: the exact bytes the host later
// reads back, and a record the module's own check accepts.
#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "sim/handlers/sdp_element.h"

namespace tarvo::sim {
namespace {

TEST(ServiceRecord, SerialPortRecordBytes) {
  const std::vector<uint8_t> expected = {
      0x02, 0x00, 0x00, 0x46, 0x00,                                // port, flags, length
      0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00,                    // handle
      0x01, 0x00, 0x35, 0x03, 0x19, 0x01, 0x11,                    // class list
      0x04, 0x00, 0x35, 0x0C, 0x35, 0x03, 0x19, 0x00, 0x01, 0x35,  // protocols
      0x05, 0x19, 0x03, 0x00, 0x08, 0x02,                          //
      0x05, 0x00, 0x35, 0x03, 0x19, 0x02, 0x10,                    // browse group
      0x06, 0x00, 0x35, 0x09, 0x09, 0x6E, 0x65, 0x09, 0x6A, 0x00,  // languages
      0x09, 0x00, 0x01,                                            //
      0x09, 0x00, 0x35, 0x08, 0x35, 0x06, 0x19, 0x01, 0x11, 0x09,  // profiles
      0x00, 0x01,                                                  //
      0x00, 0x01, 0x25, 0x04, 0x43, 0x4F, 0x4D, 0x00};             // name
  EXPECT_EQ(BuildServiceRecord(2, 0x1101, "COM"), expected);
}

TEST(ServiceRecord, LongNamesAreCutToAValidRecord) {
  for (const std::size_t length : {0u, 200u, 300u}) {
    const auto record = BuildServiceRecord(1, 0x1101, std::string(length, 'n'));
    const std::size_t attributes = record[3] | record[4] << 8;
    ASSERT_EQ(record.size(), 5 + attributes) << length;
    EXPECT_TRUE(IsValidAttributeList(std::span(record).subspan(5))) << length;
  }
}

}  // namespace
}  // namespace tarvo::sim
