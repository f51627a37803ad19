#pragma once
// ModuleSettings: everything the module keeps in its NVS across restarts (the EEPROM of a module
// that has one, RAM otherwise): identity, security, ports, service records and the stored defaults.

#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "proto/bd_address.h"

namespace tarvo::sim {

inline constexpr std::size_t kRecordSlots = 8;
inline constexpr std::size_t kMaxNameLength = 30;  // characters, without the terminating zero
inline constexpr std::size_t kMaxPinLength = 16;
/// A stored record is the whole STORE_SDP_RECORD payload: port, two flag bytes, length, attributes.
inline constexpr std::size_t kMaxRecordSize = 333;
inline constexpr uint8_t kMaxLocalPort = 30;
/// Pairings the NVS has room for; a further one works for its link but is not remembered.
inline constexpr std::size_t kMaxPairings = 8;

struct ServiceRecordSlot {
  std::vector<uint8_t> bytes;  // empty: the slot is free
  bool enabled = false;

  bool used() const { return !bytes.empty(); }
  uint8_t port() const { return bytes.empty() ? 0 : bytes[0]; }
  bool operator==(const ServiceRecordSlot&) const = default;
};

struct ModuleSettings {
  proto::BdAddress address{0x55, 0x44, 0x33, 0x22, 0x11, 0x00};  // 00:11:22:33:44:55
  std::array<uint8_t, 3> class_of_device{0x00, 0x1F, 0x00};
  std::string name = "Tarvo Sim";
  std::string pin = "0000";  // empty: the host is asked (GAP_GET_PIN indication)
  uint8_t connectable = 0x01;
  uint8_t discoverable = 0x01;
  uint32_t ports_to_open = 0x00000001;
  uint8_t force_master = 0;
  uint16_t default_audio_config = 0x0000;
  uint8_t uart_speed_code = 7;  // 115200 baud
  uint8_t operation_mode = 0;
  uint8_t event_filter = 0;
  uint8_t security_mode = 1;
  uint16_t default_link_policy = 0x000F;
  uint16_t default_link_timeout = 0x7D00;
  uint16_t default_link_latency = 0x0000;
  uint32_t clock_frequency = 13000000;
  uint32_t uart_baud = 115200;
  std::array<ServiceRecordSlot, kRecordSlots> records{};
  std::set<proto::BdAddress> paired;  // devices paired with a PIN

  /// An address of six 0xFF bytes marks a module without a valid address: it starts in
  /// initialisation mode.
  bool HasValidAddress() const;
  bool PortOpen(uint8_t port) const {
    return port >= 1 && port <= 32 && (ports_to_open >> (port - 1)) & 1u;
  }
  bool operator==(const ModuleSettings&) const = default;
};

}  // namespace tarvo::sim
