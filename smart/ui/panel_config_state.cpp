#include "smart/ui/panel_config_state.h"

#include <algorithm>

namespace tarvo::smart {
namespace {

int ChoiceOrNone(int choice, int count) {
  return choice >= 0 && choice < count ? choice : -1;
}

}  // namespace

PanelConfiguration CaptureConfiguration(const PanelApp& app, const PanelControls& controls,
                                        const SpareServiceFlags& spare) {
  PanelConfiguration c;
  for (std::size_t i = 0; i < c.link_records.size(); ++i) {
    c.link_records[i] = {app.links[i].address, app.links[i].remote_port};
  }
  c.device_count =
      static_cast<uint8_t>(std::min<std::size_t>(app.inquiry.device_count, kInquiryCapacity));
  for (std::size_t i = 0; i < c.device_count; ++i) {
    const InquiryEntry& e = app.inquiry[i];
    c.inquiry[i].address = e.address;
    c.inquiry[i].class_of_device = e.class_of_device;
    std::copy_n(e.name.begin(), std::min(e.name.size(), c.inquiry[i].name.size()),
                c.inquiry[i].name.begin());
    c.inquiry[i].name_length = e.name_length;
  }
  c.services = {app.service_enabled[0],
                app.service_enabled[1],
                app.service_enabled[2],
                app.service_enabled[3],
                spare[0],
                spare[1]};
  c.class_of_device_choice = ChoiceOrNone(controls.class_of_device, kClassOfDeviceChoices);
  c.scan_mode_choice = ChoiceOrNone(controls.scan_mode, kScanModeChoices);
  c.force_master = app.force_master;
  c.modem_port = app.ModemPortNumber;
  c.patch_path = controls.patch_path;
  c.local_address = app.local_address;
  c.local_name_length =
      static_cast<uint8_t>(std::min<std::size_t>(app.local_name_length, c.local_name.size()));
  std::copy_n(app.local_name.begin(), c.local_name_length, c.local_name.begin());
  c.pin_length = static_cast<uint8_t>(std::min<std::size_t>(app.pin_length, c.pin.size()));
  std::copy_n(app.pin.begin(), c.pin_length, c.pin.begin());
  std::copy_n(app.NvsImage.begin() + kNvsImageFirstAddress, c.nvs.size(), c.nvs.begin());
  return c;
}

void ApplyConfiguration(const PanelConfiguration& c, PanelApp& app, PanelControls& controls,
                        SpareServiceFlags& spare) {
  for (std::size_t i = 0; i < c.link_records.size(); ++i) {
    app.links[i].address = c.link_records[i].address;
    app.links[i].remote_port = c.link_records[i].remote_port;
  }
  app.inquiry.device_count = 0;
  app.inquiry.name_index = 0;
  for (std::size_t i = 0; i < c.device_count && i < kInquiryCapacity; ++i) {
    const ConfigInquiryEntry& e = c.inquiry[i];
    app.inquiry.Add(e.address, e.class_of_device);
    app.inquiry.SetName(i, e.name_length, e.name);
  }
  const ServiceFlags& s = c.services;
  app.service_enabled = {s.spp, s.dun_gw, s.voice_gw, s.headset};
  controls.services = app.service_enabled;
  spare = {s.record4, s.record5};
  controls.class_of_device = ChoiceOrNone(c.class_of_device_choice, kClassOfDeviceChoices);
  controls.scan_mode = ChoiceOrNone(c.scan_mode_choice, kScanModeChoices);
  controls.force_master = c.force_master;
  app.ModemPortNumber = c.modem_port;
  controls.modem_port = ChoiceOrNone(c.modem_port - 1, static_cast<int>(kComPortEntries.size()));
  controls.patch_path = c.patch_path;
  app.local_address = c.local_address;
  std::copy(c.nvs.begin(), c.nvs.end(), app.NvsImage.begin() + kNvsImageFirstAddress);
}

std::string ConfigNameText(const PanelConfiguration& c) {
  const auto end =
      c.local_name.begin() + std::min<std::size_t>(c.local_name_length, c.local_name.size());
  return std::string(c.local_name.begin(), std::find(c.local_name.begin(), end, 0));
}

std::string ConfigPinText(const PanelConfiguration& c) {
  const auto end = c.pin.begin() + std::min<std::size_t>(c.pin_length, c.pin.size());
  return std::string(c.pin.begin(), end);
}

}  // namespace tarvo::smart
