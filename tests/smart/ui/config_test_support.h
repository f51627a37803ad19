#pragma once
// A configuration with a different value in every field, so a test sees any field that is lost,
// moved or read from the wrong place.

#include <algorithm>
#include <cstring>

#include "smart/ui/panel_configuration.h"

namespace tarvo::smart::testing {

inline PanelConfiguration FilledConfiguration() {
  PanelConfiguration c;
  for (std::size_t i = 0; i < c.link_records.size(); ++i) {
    c.link_records[i].address = {0x10, 0x11, 0x12, 0x13, 0x14, static_cast<uint8_t>(0x20 + i)};
    c.link_records[i].remote_port = static_cast<uint8_t>(i + 1);
  }
  for (std::size_t i = 0; i < c.inquiry.size(); ++i) {
    auto& e = c.inquiry[i];
    e.address = {static_cast<uint8_t>(i), 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
    e.class_of_device = {0x04, 0x02, static_cast<uint8_t>(i)};
    std::fill(e.name.begin(), e.name.begin() + 5, static_cast<uint8_t>('a' + i % 26));
    e.name_length = 5;
  }
  c.device_count = 42;
  c.services = {true, false, true, true, false, true};
  c.class_of_device_choice = 2;
  c.scan_mode_choice = 5;
  c.force_master = true;
  c.modem_port = 7;
  c.patch_path = "/opt/patches/velda.rpf";
  c.local_address = {0xAB, 0x89, 0x67, 0x45, 0x23, 0x01};
  std::memcpy(c.local_name.data(), "panel\0", 6);
  c.local_name_length = 6;
  std::memcpy(c.pin.data(), "0000", 4);
  c.pin_length = 4;
  for (std::size_t i = 0; i < c.nvs.size(); ++i) c.nvs[i] = static_cast<uint8_t>(i * 7);
  return c;
}

}  // namespace tarvo::smart::testing
