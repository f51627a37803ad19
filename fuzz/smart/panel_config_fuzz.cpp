// Any bytes as a control panel configuration file: the reader never reads past the end, takes only
// values the panel can hold, and a complete file it read writes back as exactly the bytes it used.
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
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
  return 0;
}
