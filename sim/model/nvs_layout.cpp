#include "sim/model/nvs_layout.h"

#include <algorithm>

namespace tarvo::sim {
namespace {

void Put16(NvsImage& image, std::size_t at, uint16_t value) {
  image[at] = static_cast<uint8_t>(value & 0xFF);
  image[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Put32(NvsImage& image, std::size_t at, uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

bool Erased(const NvsImage& image, std::size_t at, std::size_t size) {
  return std::all_of(image.begin() + static_cast<std::ptrdiff_t>(at),
                     image.begin() + static_cast<std::ptrdiff_t>(at + size),
                     [](uint8_t b) { return b == 0xFF; });
}

uint16_t Get16(const NvsImage& image, std::size_t at, uint16_t fallback) {
  if (Erased(image, at, 2)) return fallback;
  return static_cast<uint16_t>(image[at] | (image[at + 1] << 8));
}

uint32_t Get32(const NvsImage& image, std::size_t at, uint32_t fallback) {
  if (Erased(image, at, 4)) return fallback;
  uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(image[at + i]) << (8 * i);
  return value;
}

struct Field {
  std::size_t at;
  std::size_t size;
};

// Every setting's bytes, so a change is reported whole.
std::vector<Field> Fields() {
  std::vector<Field> fields = {{nvs::kMagic, 9},
                               {nvs::kAddress, 6},
                               {nvs::kClass, 3},
                               {nvs::kNameLength, 31},
                               {nvs::kPinLength, 17},
                               {nvs::kConnectable, 1},
                               {nvs::kDiscoverable, 1},
                               {nvs::kPortsToOpen, 4},
                               {nvs::kForceMaster, 1},
                               {nvs::kAudioConfig, 2},
                               {nvs::kUartSpeedCode, 1},
                               {nvs::kOperationMode, 1},
                               {nvs::kEventFilter, 1},
                               {nvs::kSecurityMode, 1},
                               {nvs::kLinkPolicy, 2},
                               {nvs::kLinkTimeout, 2},
                               {nvs::kLinkLatency, 2},
                               {nvs::kClockFrequency, 4},
                               {nvs::kUartBaud, 4},
                               {nvs::kRecordEnables, 1},
                               {nvs::kPairingCount, 1 + 6 * kMaxPairings}};
  for (std::size_t slot = 0; slot < kRecordSlots; ++slot) {
    fields.push_back({nvs::kRecordSlot(slot), 2 + kMaxRecordSize});
  }
  return fields;
}

void PutText(NvsImage& image, std::size_t length_at, std::size_t text_at, std::size_t room,
             const std::string& text) {
  const std::size_t n = std::min(text.size(), room);
  image[length_at] = static_cast<uint8_t>(n);
  std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(text_at), room, 0);
  std::copy_n(text.begin(), n, image.begin() + static_cast<std::ptrdiff_t>(text_at));
}

std::string GetText(const NvsImage& image, std::size_t length_at, std::size_t text_at,
                    std::size_t room, const std::string& fallback) {
  const std::size_t n = image[length_at];
  if (n > room) return fallback;
  return std::string(image.begin() + static_cast<std::ptrdiff_t>(text_at),
                     image.begin() + static_cast<std::ptrdiff_t>(text_at + n));
}

// 0xFF is what an erased byte reads as; a byte field that holds it keeps its fallback.
uint8_t GetByte(const NvsImage& image, std::size_t at, uint8_t fallback) {
  return image[at] == 0xFF ? fallback : image[at];
}

}  // namespace

NvsImage FreshNvsImage(const ModuleSettings& settings, const std::string& firmware) {
  NvsImage image;
  image.fill(0xFF);
  const char magic[] = {'V', 'E', 'L', 'D'};
  std::copy(std::begin(magic), std::end(magic), image.begin() + nvs::kMagic);
  image[nvs::kLayout] = 1;
  for (std::size_t i = 0; i < 4; ++i)
    image[nvs::kFirmware + i] = i < firmware.size() ? firmware[i] : '0';
  StoreSettings(settings, image);
  return image;
}

void StoreSettings(const ModuleSettings& s, NvsImage& image) {
  std::copy(s.address.begin(), s.address.end(), image.begin() + nvs::kAddress);
  std::copy(s.class_of_device.begin(), s.class_of_device.end(), image.begin() + nvs::kClass);
  PutText(image, nvs::kNameLength, nvs::kName, kMaxNameLength, s.name);
  PutText(image, nvs::kPinLength, nvs::kPin, kMaxPinLength, s.pin);
  image[nvs::kConnectable] = s.connectable;
  image[nvs::kDiscoverable] = s.discoverable;
  Put32(image, nvs::kPortsToOpen, s.ports_to_open);
  image[nvs::kForceMaster] = s.force_master;
  Put16(image, nvs::kAudioConfig, s.default_audio_config);
  image[nvs::kUartSpeedCode] = s.uart_speed_code;
  image[nvs::kOperationMode] = s.operation_mode;
  image[nvs::kEventFilter] = s.event_filter;
  image[nvs::kSecurityMode] = s.security_mode;
  Put16(image, nvs::kLinkPolicy, s.default_link_policy);
  Put16(image, nvs::kLinkTimeout, s.default_link_timeout);
  Put16(image, nvs::kLinkLatency, s.default_link_latency);
  Put32(image, nvs::kClockFrequency, s.clock_frequency);
  Put32(image, nvs::kUartBaud, s.uart_baud);
  uint8_t enables = 0;
  for (std::size_t slot = 0; slot < kRecordSlots; ++slot) {
    const ServiceRecordSlot& record = s.records[slot];
    if (record.enabled) enables |= static_cast<uint8_t>(1u << slot);
    const std::size_t at = nvs::kRecordSlot(slot);
    const std::size_t n = std::min(record.bytes.size(), kMaxRecordSize);
    Put16(image, at, static_cast<uint16_t>(n));
    std::copy_n(record.bytes.begin(), n, image.begin() + static_cast<std::ptrdiff_t>(at + 2));
  }
  image[nvs::kRecordEnables] = enables;
  std::fill_n(image.begin() + nvs::kPairingCount, 1 + 6 * kMaxPairings, 0xFF);
  std::size_t pairings = 0;
  for (const proto::BdAddress& peer : s.paired) {
    if (pairings == kMaxPairings) break;
    std::copy(peer.begin(), peer.end(),
              image.begin() + static_cast<std::ptrdiff_t>(nvs::kPairings + 6 * pairings++));
  }
  image[nvs::kPairingCount] = static_cast<uint8_t>(pairings);
}

ModuleSettings LoadSettings(const NvsImage& image, const ModuleSettings& fallback) {
  ModuleSettings s = fallback;
  if (!Erased(image, nvs::kAddress, 6)) {
    std::copy_n(image.begin() + nvs::kAddress, 6, s.address.begin());
  }
  if (!Erased(image, nvs::kClass, 3)) {
    std::copy_n(image.begin() + nvs::kClass, 3, s.class_of_device.begin());
  }
  s.name = GetText(image, nvs::kNameLength, nvs::kName, kMaxNameLength, fallback.name);
  s.pin = GetText(image, nvs::kPinLength, nvs::kPin, kMaxPinLength, fallback.pin);
  s.connectable = GetByte(image, nvs::kConnectable, fallback.connectable);
  s.discoverable = GetByte(image, nvs::kDiscoverable, fallback.discoverable);
  s.ports_to_open = Get32(image, nvs::kPortsToOpen, fallback.ports_to_open);
  s.force_master = GetByte(image, nvs::kForceMaster, fallback.force_master);
  s.default_audio_config = Get16(image, nvs::kAudioConfig, fallback.default_audio_config);
  s.uart_speed_code = GetByte(image, nvs::kUartSpeedCode, fallback.uart_speed_code);
  s.operation_mode = GetByte(image, nvs::kOperationMode, fallback.operation_mode);
  s.event_filter = GetByte(image, nvs::kEventFilter, fallback.event_filter);
  s.security_mode = GetByte(image, nvs::kSecurityMode, fallback.security_mode);
  s.default_link_policy = Get16(image, nvs::kLinkPolicy, fallback.default_link_policy);
  s.default_link_timeout = Get16(image, nvs::kLinkTimeout, fallback.default_link_timeout);
  s.default_link_latency = Get16(image, nvs::kLinkLatency, fallback.default_link_latency);
  s.clock_frequency = Get32(image, nvs::kClockFrequency, fallback.clock_frequency);
  s.uart_baud = Get32(image, nvs::kUartBaud, fallback.uart_baud);
  const uint8_t enables = image[nvs::kRecordEnables];
  for (std::size_t slot = 0; slot < kRecordSlots; ++slot) {
    const std::size_t at = nvs::kRecordSlot(slot);
    const std::size_t n = Get16(image, at, 0);
    ServiceRecordSlot& record = s.records[slot];
    record = ServiceRecordSlot{};
    if (n == 0 || n > kMaxRecordSize) continue;  // free, or erased (0xFFFF)
    record.bytes.assign(image.begin() + static_cast<std::ptrdiff_t>(at + 2),
                        image.begin() + static_cast<std::ptrdiff_t>(at + 2 + n));
    record.enabled = enables != 0xFF && ((enables >> slot) & 1u);
  }
  const std::size_t pairings = image[nvs::kPairingCount];
  if (pairings <= kMaxPairings) {
    s.paired.clear();
    for (std::size_t i = 0; i < pairings; ++i) {
      proto::BdAddress peer;
      std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(nvs::kPairings + 6 * i), 6,
                  peer.begin());
      s.paired.insert(peer);
    }
  }
  return s;
}

std::vector<NvsRun> ChangedRuns(const NvsImage& before, const NvsImage& after,
                                std::size_t max_run) {
  std::vector<bool> report(kNvsSize, false);
  for (std::size_t i = 0; i < kNvsSize; ++i) report[i] = before[i] != after[i];
  for (const Field& field : Fields()) {
    const auto first = report.begin() + static_cast<std::ptrdiff_t>(field.at);
    const auto last = first + static_cast<std::ptrdiff_t>(field.size);
    if (std::find(first, last, true) != last) std::fill(first, last, true);
  }
  std::vector<NvsRun> runs;
  for (std::size_t i = 0; i < kNvsSize;) {
    if (!report[i]) {
      ++i;
      continue;
    }
    NvsRun run;
    run.address = static_cast<uint16_t>(i);
    while (i < kNvsSize && report[i] && run.bytes.size() < max_run) run.bytes.push_back(after[i++]);
    runs.push_back(std::move(run));
  }
  return runs;
}

}  // namespace tarvo::sim
