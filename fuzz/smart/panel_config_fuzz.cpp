// Any bytes as a control panel configuration file: the reader never reads past the end, takes only
// values the panel can hold, and what it read writes back as a file that reads the same.
//
// The fixed tables take the first 4128 bytes, more than a fuzzer's usual input limit, so each input
// is also tried behind an all-zero table part: that way the fields of variable length after the
// tables get fuzzed too.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "smart/ui/config_file_format.h"

namespace {

using namespace tarvo::smart;

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckFile(std::span<const uint8_t> file) {
  PanelConfiguration config;
  const ConfigReadResult result = ReadConfiguration(file, config);
  Check(result.complete == result.missing_field.empty());
  Check(config.device_count <= kInquiryCapacity);
  Check(config.class_of_device_choice >= -1 &&
        config.class_of_device_choice < kClassOfDeviceChoices);
  Check(config.scan_mode_choice >= -1 && config.scan_mode_choice < kScanModeChoices);
  Check(config.local_name_length <= kLocalNameSize && config.pin_length <= kPinSize);

  // What the reader made of the file reads back unchanged from its own encoding.
  const std::vector<uint8_t> again = EncodeConfiguration(config);
  PanelConfiguration reread;
  Check(ReadConfiguration(again, reread).complete);
  Check(reread == config);
  Check(EncodeConfiguration(reread) == again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckFile(std::span<const uint8_t>(data, size));
  std::vector<uint8_t> behind_tables(kDeviceCountOffset, 0);
  behind_tables.insert(behind_tables.end(), data, data + size);
  CheckFile(behind_tables);
  return 0;
}
