#pragma once
// The line commands velda-sim reads on stdin (see kControlHelp for the list). ParseControlCommand
// turns one line into a ControlCommand or an error text; nothing is executed here.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "proto/bd_address.h"
#include "sim/model/fault_injector.h"

namespace tarvo::sim {

struct ControlCommand {
  enum class Kind : uint8_t {
    kNone,  // empty line or comment
    kHelp,
    kFrame,     // frame TYPE OPCODE [HEX]
    kRaw,       // raw HEX
    kBreak,     // break
    kIncoming,  // incoming ADDRESS PORT CHANNEL
    kRelease,   // release PORT
    kData,      // data PORT TEXT
    kDrop,      // drop ADDRESS
    kAppear,    // appear ADDRESS
    kAudio,     // audio ADDRESS | audio off
    kFault,     // fault RULE
    kFaultClear,
    kFaultList,
    kNoise,  // noise N
    kFlood,  // flood N [SIZE]
    kSink,   // sink on|off
    kState,
    kPower,  // power: switch the module off and on
    kQuit,
    kRemote,  // remote PORT WORDS... (and ring/button/gain/record PORT ...): to the device's
              // behaviour
  };
  Kind kind = Kind::kNone;
  uint8_t type = 0;
  uint8_t opcode = 0;
  std::vector<uint8_t> bytes;  // frame payload, raw bytes, data
  proto::BdAddress address{};
  bool has_address = false;
  uint8_t port = 0;
  uint8_t channel = 0;
  uint64_t count = 0;
  std::size_t size = 0;
  bool on = false;
  FaultRule rule;
  std::vector<std::string> words;  // kRemote: what the device is told
};

/// The command, or the reason it does not parse.
std::variant<ControlCommand, std::string> ParseControlCommand(std::string_view line);

/// Text with C escapes (\r \n \t \\ \xHH) to bytes; nullopt for a bad escape.
std::optional<std::vector<uint8_t>> Unescape(std::string_view text);

extern const char* const kControlHelp;

}  // namespace tarvo::sim
