#pragma once
// FaultInjector: misbehaviour on request, from velda-sim's options and its "fault" command. A rule
// names an opcode (or any) and what goes wrong, for a number of times or until cleared:
//   status OPCODE STATUS [COUNT]   the request fails with STATUS; it has no effect
//   silent OPCODE [COUNT]          the request gets no reply and has no effect
//   delay OPCODE MS [COUNT]        the request is handled MS later
//   corrupt-checksum OPCODE [COUNT]  frames the module sends with this opcode get a wrong header
//   checksum
//   corrupt-end OPCODE [COUNT]     ... a wrong end byte
//   auth-fail [COUNT]              pairing fails whatever the PIN (GAP_ACL_ESTABLISHED 0x05)
//   sco-fail STATUS [COUNT]        the audio link does not come up: the GAP_ESTABLISH_SCO_LINK
//                                  indication carries STATUS
// OPCODE is a catalogue name (GAP_INQUIRY), a number (0x00) or "any". Statuses of a request's own
// confirm (SPP_SEND_DATA 0x1E or 0x1F, SDAP failures) are "status" rules.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace tarvo::sim {

enum class FaultKind : uint8_t {
  kStatus,
  kSilent,
  kDelay,
  kCorruptChecksum,
  kCorruptEnd,
  kAuthFail,
  kScoFail,
};

struct FaultRule {
  FaultKind kind = FaultKind::kStatus;
  std::optional<uint8_t> opcode;  // nullopt: any opcode
  uint8_t status = 0;
  platform::Millis delay{0};
  int remaining = -1;  // -1: until cleared
};

/// Parses the rule grammar above; nullopt with *error set when it does not parse.
std::optional<FaultRule> ParseFaultRule(std::string_view text, std::string* error);
std::string DescribeFaultRule(const FaultRule& rule);
/// A catalogue name (any case) or a number 0..255.
std::optional<uint8_t> ParseOpcode(std::string_view text);

class FaultInjector {
 public:
  struct RequestFault {
    enum class Kind : uint8_t { kNone, kStatus, kSilent, kDelay } kind = Kind::kNone;
    uint8_t status = 0;
    platform::Millis delay{0};
  };
  enum class Corruption : uint8_t { kNone, kChecksum, kEnd };

  void Add(const FaultRule& rule) { rules_.push_back(rule); }
  void Clear() { rules_.clear(); }
  const std::vector<FaultRule>& rules() const { return rules_; }

  /// What happens to a request with `opcode`; uses up one count of the rule that applies.
  RequestFault OnRequest(uint8_t opcode);
  /// What happens to a frame the module sends with `opcode`.
  Corruption OnSend(uint8_t opcode);
  /// Whether a pairing is to fail now; uses up one count.
  bool FailAuthentication();
  /// The status of an audio link that is to fail now (nullopt: it comes up); uses up one count.
  std::optional<uint8_t> FailAudio();

 private:
  enum class Stage : uint8_t { kRequest, kSend, kEvent };
  FaultRule* Match(Stage stage, std::optional<uint8_t> opcode,
                   FaultKind event = FaultKind::kStatus);

  std::vector<FaultRule> rules_;
};

}  // namespace tarvo::sim
