// The configuration file's bytes: the offsets and encodings the panel writes, a round trip of every
// field, the way odd values read back, and files that end early or go on too long.
#include "smart/ui/config_file_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/smart/ui/config_test_support.h"
#include "tests/support/hex.h"
#include "tests/vezazodir/tools/row_name.h"

namespace tarvo::smart {
namespace {

using tarvo::testing::Bytes;
using testing::FilledConfiguration;

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, std::size_t at, std::size_t count) {
  return {bytes.begin() + static_cast<std::ptrdiff_t>(at),
          bytes.begin() + static_cast<std::ptrdiff_t>(at + count)};
}

TEST(ConfigFileFormat, StartValuesGiveTheFixedPartThenEmptyTextsAndAnErasedNvsImage) {
  const auto file = EncodeConfiguration(PanelConfiguration{});
  ASSERT_EQ(file.size(), kPatchPathOffset + 1 + 6 + 1 + 1 + kNvsImageSize);
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + kDeviceCountOffset),
            std::vector<uint8_t>(kDeviceCountOffset, 0));
  // device count, six service flags, no class of device, no scan mode, force master, modem port
  EXPECT_EQ(Slice(file, kDeviceCountOffset, 11), Bytes("00 00 00 00 00 00 00 FF FF 00 00"));
  EXPECT_EQ(Slice(file, kPatchPathOffset, 9), Bytes("00 00 00 00 00 00 00 00 00"));
  EXPECT_EQ(Slice(file, kPatchPathOffset + 9, kNvsImageSize), Bytes("FF*552"));
}

TEST(ConfigFileFormat, FieldsLandAtTheirOffsets) {
  PanelConfiguration c = FilledConfiguration();
  c.patch_path = "0123456789";
  std::memcpy(c.local_name.data(), "abc\0", 4);
  c.local_name_length = 4;
  c.pin_length = 0;
  const auto file = EncodeConfiguration(c);
  EXPECT_EQ(Slice(file, 0, 7), Bytes("10 11 12 13 14 20 01"));
  EXPECT_EQ(Slice(file, 21, 7), Bytes("10 11 12 13 14 23 04"));
  const std::size_t entry3 = kInquiryOffset + 3 * kInquiryEntrySize;
  EXPECT_EQ(Slice(file, entry3, 9), Bytes("03 A1 A2 A3 A4 A5 04 02 03"));
  EXPECT_EQ(Slice(file, entry3 + 9, 31), Bytes("64*5 00*26"));  // the name, then its length
  EXPECT_EQ(file[entry3 + 40], 5);
  EXPECT_EQ(Slice(file, kDeviceCountOffset, 11), Bytes("2A 01 00 01 01 00 01 02 05 01 07"));
  EXPECT_EQ(Slice(file, kPatchPathOffset, 11), Bytes("0A 30 31 32 33 34 35 36 37 38 39"));
  EXPECT_EQ(Slice(file, 4150, 6), Bytes("AB 89 67 45 23 01"));
  EXPECT_EQ(Slice(file, 4156, 6), Bytes("04 61 62 63 00 00"));  // "abc", then the empty PIN
  EXPECT_EQ(file.size(), 4162 + kNvsImageSize);
}

TEST(ConfigFileFormat, EveryFieldReadsBackAsWritten) {
  const PanelConfiguration written = FilledConfiguration();
  PanelConfiguration read;
  const ConfigReadResult result = ReadConfiguration(EncodeConfiguration(written), read);
  EXPECT_TRUE(result.complete);
  EXPECT_EQ(result.missing_field, "");
  EXPECT_EQ(read, written);
}

struct PathRow {
  std::string name;
  std::size_t length;
  std::string prefix;  // the length as written in front of the characters
};

void PrintTo(const PathRow& row, std::ostream* os) {
  *os << row.name;
}

class PatchPathLength : public ::testing::TestWithParam<PathRow> {};

TEST_P(PatchPathLength, IsWrittenInOneThreeOrSevenBytesAndReadBack) {
  PanelConfiguration c;
  c.patch_path.assign(GetParam().length, 'p');
  c.local_address = {1, 2, 3, 4, 5, 6};
  const auto file = EncodeConfiguration(c);
  const auto prefix = Bytes(GetParam().prefix);
  EXPECT_EQ(Slice(file, kPatchPathOffset, prefix.size()), prefix);
  EXPECT_EQ(Slice(file, kPatchPathOffset + prefix.size() + GetParam().length, 6),
            Bytes("01 02 03 04 05 06"));
  PanelConfiguration read;
  ASSERT_TRUE(ReadConfiguration(file, read).complete);
  EXPECT_EQ(read, c);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, PatchPathLength,
    ::testing::Values(PathRow{"empty", 0, "00"}, PathRow{"ten", 10, "0A"},
                      PathRow{"longest-one-byte", 254, "FE"},
                      PathRow{"first-three-byte", 255, "FF FF 00"},
                      PathRow{"three-hundred", 300, "FF 2C 01"},
                      PathRow{"longest-three-byte", 65533, "FF FD FF"},
                      PathRow{"first-seven-byte", 65534, "FF FF FF FE FF 00 00"},
                      PathRow{"seventy-thousand", 70000, "FF FF FF 70 11 01 00"}),
    tarvo::testing::RowName());

TEST(ConfigFileFormat, FlagsReadAsSetWhenNotZeroAndChoicesOutsideTheirListsAsNone) {
  auto file = EncodeConfiguration(PanelConfiguration{});
  const auto odd = Bytes("C8 02 80 FF 01 00 07 04 07 05 09");
  std::copy(odd.begin(), odd.end(), file.begin() + kDeviceCountOffset);
  PanelConfiguration read;
  ASSERT_TRUE(ReadConfiguration(file, read).complete);
  EXPECT_EQ(read.device_count, kInquiryCapacity);
  EXPECT_EQ(read.services, (ServiceFlags{true, true, true, true, false, true}));
  EXPECT_EQ(read.class_of_device_choice, -1);
  EXPECT_EQ(read.scan_mode_choice, -1);
  EXPECT_TRUE(read.force_master);
  EXPECT_EQ(read.modem_port, 9);
  // Written back, the flags and choices are the panel's own values.
  EXPECT_EQ(Slice(EncodeConfiguration(read), kDeviceCountOffset, 11),
            Bytes("64 01 01 01 01 00 01 FF FF 01 09"));
}

TEST(ConfigFileFormat, LastValidChoicesAreKept) {
  auto file = EncodeConfiguration(PanelConfiguration{});
  file[kDeviceCountOffset + 7] = 3;
  file[kDeviceCountOffset + 8] = 6;
  PanelConfiguration read;
  ReadConfiguration(file, read);
  EXPECT_EQ(read.class_of_device_choice, 3);
  EXPECT_EQ(read.scan_mode_choice, 6);
}

TEST(ConfigFileFormat, NameAndPinLongerThanTheirFieldsAreCutAndTheFieldsAfterThemStayInPlace) {
  auto file = EncodeConfiguration(PanelConfiguration{});
  file.resize(kPatchPathOffset + 1 + 6);
  file.push_back(40);
  file.insert(file.end(), 40, 'n');
  file.push_back(50);
  file.insert(file.end(), 50, '9');
  file.insert(file.end(), kNvsImageSize, 0x5A);
  PanelConfiguration read;
  ASSERT_TRUE(ReadConfiguration(file, read).complete);
  EXPECT_EQ(read.local_name_length, kLocalNameSize);
  EXPECT_EQ(read.local_name.back(), 'n');
  EXPECT_EQ(read.pin_length, kPinSize);
  EXPECT_EQ(read.pin.back(), '9');
  EXPECT_EQ(read.nvs.front(), 0x5A);
  EXPECT_EQ(read.nvs.back(), 0x5A);
}

TEST(ConfigFileFormat, BytesAfterTheLastFieldAreNeverRead) {
  const PanelConfiguration written = FilledConfiguration();
  auto file = EncodeConfiguration(written);
  file.insert(file.end(), 1000, 0xEE);
  PanelConfiguration read;
  EXPECT_TRUE(ReadConfiguration(file, read).complete);
  EXPECT_EQ(read, written);
}

// A file cut at `size` bytes: the fields before the cut come from the file, the field it cuts and
// all after it keep the state the panel had.
struct CutRow {
  std::string name;
  std::size_t size;
  std::string missing_field;
};

void PrintTo(const CutRow& row, std::ostream* os) {
  *os << row.name;
}

class ShortFile : public ::testing::TestWithParam<CutRow> {};

// The file of FilledConfiguration with a ten-character path and "abc" as name.
constexpr std::size_t kAfterPath = kPatchPathOffset + 11;
constexpr std::size_t kNameAt = kAfterPath + 6;
constexpr std::size_t kPinAt = kNameAt + 5;
constexpr std::size_t kNvsAt = kPinAt + 5;

PanelConfiguration CutSource() {
  PanelConfiguration c = FilledConfiguration();
  c.patch_path = "0123456789";
  c.local_name = {'a', 'b', 'c', 0};
  c.local_name_length = 4;
  return c;
}

TEST_P(ShortFile, LoadsTheFieldsItHoldsAndNamesTheFirstMissingOne) {
  const PanelConfiguration source = CutSource();
  auto file = EncodeConfiguration(source);
  ASSERT_EQ(file.size(), kNvsAt + kNvsImageSize);
  file.resize(GetParam().size);
  const PanelConfiguration before;  // the panel's state before the load
  PanelConfiguration read = before;
  const ConfigReadResult result = ReadConfiguration(file, read);
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.missing_field, GetParam().missing_field);

  // Whole fields in front of the cut are the file's; the rest is the old state.
  PanelConfiguration expected = before;
  const std::size_t cut = GetParam().size;
  for (std::size_t i = 0; i < 4; ++i) {
    if (cut >= i * 7 + 6) expected.link_records[i].address = source.link_records[i].address;
    if (cut >= i * 7 + 7) expected.link_records[i].remote_port = source.link_records[i].remote_port;
  }
  for (std::size_t i = 0; i < kInquiryCapacity; ++i) {
    const std::size_t at = kInquiryOffset + i * kInquiryEntrySize;
    auto& entry = expected.inquiry[i];
    if (cut >= at + 6) entry.address = source.inquiry[i].address;
    if (cut >= at + 9) entry.class_of_device = source.inquiry[i].class_of_device;
    if (cut >= at + 40) entry.name = source.inquiry[i].name;
    if (cut >= at + 41) entry.name_length = source.inquiry[i].name_length;
  }
  const auto has = [cut](std::size_t byte) { return cut > kDeviceCountOffset + byte; };
  if (has(0)) expected.device_count = source.device_count;
  if (has(1)) expected.services.spp = source.services.spp;
  if (has(2)) expected.services.dun_gw = source.services.dun_gw;
  if (has(3)) expected.services.voice_gw = source.services.voice_gw;
  if (has(4)) expected.services.headset = source.services.headset;
  if (has(5)) expected.services.record4 = source.services.record4;
  if (has(6)) expected.services.record5 = source.services.record5;
  if (has(7)) expected.class_of_device_choice = source.class_of_device_choice;
  if (has(8)) expected.scan_mode_choice = source.scan_mode_choice;
  if (has(9)) expected.force_master = source.force_master;
  if (has(10)) expected.modem_port = source.modem_port;
  if (cut >= kAfterPath) expected.patch_path = source.patch_path;
  if (cut >= kNameAt) expected.local_address = source.local_address;
  if (cut >= kPinAt) {
    expected.local_name = source.local_name;
    expected.local_name_length = source.local_name_length;
  }
  if (cut >= kNvsAt) {
    expected.pin = source.pin;
    expected.pin_length = source.pin_length;
  }
  EXPECT_EQ(read, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, ShortFile,
    ::testing::Values(CutRow{"empty", 0, "link record 1 address"},
                      CutRow{"inside-first-address", 3, "link record 1 address"},
                      CutRow{"before-first-remote-port", 6, "link record 1 remote port"},
                      CutRow{"before-last-remote-port", 27, "link record 4 remote port"},
                      CutRow{"before-inquiry", kInquiryOffset, "inquiry entry 1 address"},
                      CutRow{"inside-inquiry-name", kInquiryOffset + 10 * kInquiryEntrySize + 20,
                             "inquiry entry 11 name"},
                      CutRow{"before-device-count", kDeviceCountOffset, "device count"},
                      CutRow{"before-record-5-flag", kDeviceCountOffset + 6,
                             "service flag of record 5"},
                      CutRow{"before-modem-port", kPatchPathOffset - 1, "modem port"},
                      CutRow{"before-patch-path", kPatchPathOffset, "patch path"},
                      CutRow{"inside-patch-path", kPatchPathOffset + 5, "patch path"},
                      CutRow{"before-local-address", kAfterPath, "local address"},
                      CutRow{"inside-local-name", kNameAt + 3, "local name"},
                      CutRow{"before-pin", kPinAt, "PIN"},
                      CutRow{"before-nvs", kNvsAt, "NVS image"},
                      CutRow{"one-byte-short", kNvsAt + kNvsImageSize - 1, "NVS image"}),
    tarvo::testing::RowName());

TEST(ConfigFileFormat, HugeAnnouncedPathLengthStopsAtThePath) {
  auto file = EncodeConfiguration(PanelConfiguration{});
  file.resize(kPatchPathOffset);
  for (const uint8_t b : Bytes("FF FF FF F0 FF FF FF 41 42")) file.push_back(b);
  PanelConfiguration read;
  read.patch_path = "kept";
  const ConfigReadResult result = ReadConfiguration(file, read);
  EXPECT_EQ(result.missing_field, "patch path");
  EXPECT_EQ(read.patch_path, "kept");
}

}  // namespace
}  // namespace tarvo::smart
