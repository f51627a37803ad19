#include "smart/ui/config_file_format.h"

#include <algorithm>
#include <limits>
#include <optional>

#include <fmt/format.h>

#include "proto/payload_builder.h"
#include "proto/payload_reader.h"

namespace tarvo::smart {
namespace {

constexpr uint8_t kLongLength = 0xFF;
constexpr uint16_t kLongerLength = 0xFFFF;

uint8_t ChoiceByte(int choice) {
  return choice < 0 ? kNoChoiceByte : static_cast<uint8_t>(choice);
}

int ChoiceFromByte(uint8_t byte, int choices) {
  return byte < choices ? byte : -1;
}

void AppendTextLength(proto::PayloadBuilder& out, std::size_t length) {
  if (length < kLongLength) {
    out.U8(static_cast<uint8_t>(length));
  } else if (length < kLongerLength - 1) {
    out.U8(kLongLength).U16(static_cast<uint16_t>(length));
  } else {
    out.U8(kLongLength).U16(kLongerLength).U32(static_cast<uint32_t>(length));
  }
}

std::optional<uint32_t> ReadTextLength(proto::PayloadReader& in) {
  const auto first = in.U8();
  if (!first) return std::nullopt;
  if (*first != kLongLength) return *first;
  const auto second = in.U16();
  if (!second) return std::nullopt;
  if (*second != kLongerLength) return *second;
  return in.U32();
}

/// A field's name for the report, put together only when the field is missing.
struct FieldName {
  FieldName(const char* name) : what(name) {}
  FieldName(const char* table, std::size_t row, const char* part)
      : what(table), index(row), column(part) {}

  std::string Text() const {
    return column == nullptr ? std::string(what) : fmt::format("{} {} {}", what, index + 1, column);
  }

  const char* what;
  std::size_t index = 0;
  const char* column = nullptr;
};

/// The field reads of one file, stopping at the first field that is not there whole.
class FieldReader {
 public:
  explicit FieldReader(std::span<const uint8_t> file) : in_(file) {}

  bool Ok() const { return missing_.empty(); }
  std::string TakeMissing() { return std::move(missing_); }

  void U8(const FieldName& name, uint8_t& into) {
    if (!Ok()) return;
    if (const auto value = in_.U8()) {
      into = *value;
    } else {
      Missing(name);
    }
  }
  template <std::size_t N>
  void Bytes(const FieldName& name, std::array<uint8_t, N>& into) {
    if (!Ok()) return;
    if (const auto bytes = in_.Take(N)) {
      std::copy(bytes->begin(), bytes->end(), into.begin());
    } else {
      Missing(name);
    }
  }
  void Flag(const FieldName& name, bool& into) {
    uint8_t byte = into ? 1 : 0;
    U8(name, byte);
    into = byte != 0;
  }
  void Choice(const FieldName& name, int choices, int& into) {
    uint8_t byte = ChoiceByte(into);
    U8(name, byte);
    into = ChoiceFromByte(byte, choices);
  }
  /// A length byte and that many bytes, of which the field keeps what fits.
  template <std::size_t N>
  void CountedBytes(const FieldName& name, std::array<uint8_t, N>& into, uint8_t& length) {
    if (!Ok()) return;
    const auto count = in_.U8();
    const auto bytes = count ? in_.Take(*count) : std::nullopt;
    if (!bytes) return Missing(name);
    const std::size_t kept = std::min(bytes->size(), N);
    into.fill(0);
    std::copy_n(bytes->begin(), kept, into.begin());
    length = static_cast<uint8_t>(kept);
  }
  void Text(const FieldName& name, std::string& into) {
    if (!Ok()) return;
    const auto length = ReadTextLength(in_);
    const auto bytes = length ? in_.Take(*length) : std::nullopt;
    if (!bytes) return Missing(name);
    into.assign(bytes->begin(), bytes->end());
  }

 private:
  void Missing(const FieldName& name) { missing_ = name.Text(); }

  proto::PayloadReader in_;
  std::string missing_;
};

}  // namespace

std::vector<uint8_t> EncodeConfiguration(const PanelConfiguration& config) {
  proto::PayloadBuilder out;
  for (const ConfigLinkRecord& record : config.link_records) {
    out.Address(record.address).U8(record.remote_port);
  }
  for (const ConfigInquiryEntry& entry : config.inquiry) {
    out.Address(entry.address).Bytes(entry.class_of_device).Bytes(entry.name).U8(entry.name_length);
  }
  const ServiceFlags& s = config.services;
  out.U8(config.device_count);
  for (const bool flag : {s.spp, s.dun_gw, s.voice_gw, s.headset, s.record4, s.record5}) {
    out.U8(flag ? 1 : 0);
  }
  out.U8(ChoiceByte(config.class_of_device_choice))
      .U8(ChoiceByte(config.scan_mode_choice))
      .U8(config.force_master ? 1 : 0)
      .U8(config.modem_port);
  AppendTextLength(out, config.patch_path.size());
  out.Text(config.patch_path).Address(config.local_address);
  const auto name_length = std::min<std::size_t>(config.local_name_length, kLocalNameSize);
  out.U8(static_cast<uint8_t>(name_length)).Bytes(std::span(config.local_name).first(name_length));
  const auto pin_length = std::min<std::size_t>(config.pin_length, kPinSize);
  out.U8(static_cast<uint8_t>(pin_length)).Bytes(std::span(config.pin).first(pin_length));
  out.Bytes(config.nvs);
  return out.Take();
}

ConfigReadResult ReadConfiguration(std::span<const uint8_t> file, PanelConfiguration& config) {
  FieldReader in(file);
  for (std::size_t i = 0; i < kConfigLinkRecordCount; ++i) {
    ConfigLinkRecord& record = config.link_records[i];
    in.Bytes({"link record", i, "address"}, record.address);
    in.U8({"link record", i, "remote port"}, record.remote_port);
  }
  for (std::size_t i = 0; i < kInquiryCapacity && in.Ok(); ++i) {
    ConfigInquiryEntry& entry = config.inquiry[i];
    in.Bytes({"inquiry entry", i, "address"}, entry.address);
    in.Bytes({"inquiry entry", i, "class of device"}, entry.class_of_device);
    in.Bytes({"inquiry entry", i, "name"}, entry.name);
    in.U8({"inquiry entry", i, "name length"}, entry.name_length);
  }
  in.U8("device count", config.device_count);
  config.device_count =
      static_cast<uint8_t>(std::min<std::size_t>(config.device_count, kInquiryCapacity));
  ServiceFlags& s = config.services;
  in.Flag("SPP service flag", s.spp);
  in.Flag("DUN GW service flag", s.dun_gw);
  in.Flag("Voice GW service flag", s.voice_gw);
  in.Flag("Headset service flag", s.headset);
  in.Flag("service flag of record 4", s.record4);
  in.Flag("service flag of record 5", s.record5);
  in.Choice("class of device choice", kClassOfDeviceChoices, config.class_of_device_choice);
  in.Choice("scan mode choice", kScanModeChoices, config.scan_mode_choice);
  in.Flag("force master flag", config.force_master);
  in.U8("modem port", config.modem_port);
  in.Text("patch path", config.patch_path);
  in.Bytes("local address", config.local_address);
  in.CountedBytes("local name", config.local_name, config.local_name_length);
  in.CountedBytes("PIN", config.pin, config.pin_length);
  in.Bytes("NVS image", config.nvs);
  ConfigReadResult result;
  result.missing_field = in.TakeMissing();
  result.complete = result.missing_field.empty();
  return result;
}

}  // namespace tarvo::smart
