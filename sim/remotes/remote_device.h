#pragma once
// A remote Bluetooth device of the scenario: what inquiry, name requests and SDP queries find, the
// PIN it pairs with, and what it does on serial port links.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/clock.h"
#include "proto/bd_address.h"

namespace tarvo::sim {

struct RemoteService {
  uint16_t uuid = 0x1101;  // service class, e.g. 0x1101 serial port, 0x1103 dial-up networking
  uint8_t channel = 1;     // RFCOMM server channel
  std::string name = "Serial Port";
  nlohmann::json behaviour = {{"type", "echo"}};  // made by the BehaviourRegistry per link
};

/// A link the remote device opens to the module by itself.
struct IncomingPlan {
  platform::Millis after{0};  // after the module first became ready
  uint8_t local_port = 1;
  uint8_t channel = 1;  // the remote service whose behaviour runs on the link
  bool done = false;    // opened once; not again after a restart
};

struct RemoteDevice {
  proto::BdAddress address{};
  std::array<uint8_t, 3> class_of_device{};
  std::string name;
  std::string pin;  // empty: pairs without a PIN
  int8_t rssi = -50;
  bool discoverable = true;
  bool present = true;                // in range; false: pages time out
  platform::Millis found_after{200};  // when an inquiry finds it
  std::vector<RemoteService> services;
  std::vector<IncomingPlan> incoming;

  /// The service on `channel`, or nullptr.
  const RemoteService* ServiceOnChannel(uint8_t channel) const {
    for (const auto& service : services) {
      if (service.channel == channel) return &service;
    }
    return nullptr;
  }
  /// SDP record handles of a device's services: 0x00010000 + their index.
  static constexpr uint32_t kFirstHandle = 0x00010000;
};

}  // namespace tarvo::sim
