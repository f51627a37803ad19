#include "sim/model/fault_injector.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include <fmt/format.h>

#include "proto/opcodes.h"
#include "sim/model/number_text.h"

namespace tarvo::sim {
namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

struct KindName {
  FaultKind kind;
  std::string_view name;
};
constexpr KindName kKinds[] = {
    {FaultKind::kStatus, "status"},
    {FaultKind::kSilent, "silent"},
    {FaultKind::kDelay, "delay"},
    {FaultKind::kCorruptChecksum, "corrupt-checksum"},
    {FaultKind::kCorruptEnd, "corrupt-end"},
    {FaultKind::kAuthFail, "auth-fail"},
    {FaultKind::kScoFail, "sco-fail"},
};

bool IsRequestKind(FaultKind kind) {
  return kind == FaultKind::kStatus || kind == FaultKind::kSilent || kind == FaultKind::kDelay;
}

// Rules about a remote event rather than about frames of one opcode.
bool IsEventKind(FaultKind kind) {
  return kind == FaultKind::kAuthFail || kind == FaultKind::kScoFail;
}

}  // namespace

std::optional<uint8_t> ParseOpcode(std::string_view text) {
  if (auto number = ParseNumber(text, 0xFF)) return static_cast<uint8_t>(*number);
  for (std::size_t value = 0; value < proto::kOpcodeCount; ++value) {
    if (EqualNoCase(proto::OpcodeName(static_cast<uint8_t>(value)), text)) {
      return static_cast<uint8_t>(value);
    }
  }
  // The one name with a slash is also known by its first half.
  if (EqualNoCase(text, "AWAIT_INITIALIZATION_EVENT") ||
      EqualNoCase(text, "ENTER_BLUETOOTH_MODE")) {
    return +proto::Opcode::AWAIT_INITIALIZATION_EVENT;
  }
  return std::nullopt;
}

std::optional<FaultRule> ParseFaultRule(std::string_view text, std::string* error) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  auto fail = [&](const std::string& why) -> std::optional<FaultRule> {
    if (error != nullptr) *error = why;
    return std::nullopt;
  };
  if (words.empty()) return fail("expected: KIND OPCODE [VALUE] [COUNT]");
  FaultRule rule;
  const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                 [&](const KindName& k) { return k.name == words[0]; });
  if (kind == std::end(kKinds)) {
    return fail("unknown fault \"" + words[0] +
                "\" (status, silent, delay, corrupt-checksum, corrupt-end, auth-fail, sco-fail)");
  }
  rule.kind = kind->kind;
  std::size_t next = 1;
  if (!IsEventKind(rule.kind)) {
    if (words.size() < 2) return fail("expected: KIND OPCODE [VALUE] [COUNT]");
    if (words[1] != "any") {
      rule.opcode = ParseOpcode(words[1]);
      if (!rule.opcode) return fail("unknown opcode \"" + words[1] + "\"");
    }
    next = 2;
  }
  if (rule.kind == FaultKind::kStatus || rule.kind == FaultKind::kDelay ||
      rule.kind == FaultKind::kScoFail) {
    if (words.size() <= next) return fail("missing value");
    const auto value = ParseNumber(words[next], rule.kind == FaultKind::kDelay ? 3600000 : 0xFF);
    if (!value) return fail("bad value \"" + words[next] + "\"");
    if (rule.kind == FaultKind::kDelay) {
      rule.delay = platform::Millis{*value};
    } else {
      rule.status = static_cast<uint8_t>(*value);
    }
    ++next;
  }
  if (words.size() > next) {
    const auto count = ParseNumber(words[next], 1000000);
    if (!count || *count == 0) return fail("bad count \"" + words[next] + "\"");
    rule.remaining = static_cast<int>(*count);
    ++next;
  }
  if (words.size() > next) return fail("unexpected \"" + words[next] + "\"");
  return rule;
}

std::string DescribeFaultRule(const FaultRule& rule) {
  const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                 [&](const KindName& k) { return k.kind == rule.kind; });
  std::string text(kind->name);
  if (!IsEventKind(rule.kind)) {
    text += ' ';
    text += rule.opcode ? std::string(proto::OpcodeName(*rule.opcode)) : "any";
  }
  if (rule.kind == FaultKind::kStatus || rule.kind == FaultKind::kScoFail) {
    text += fmt::format(" 0x{:02X}", rule.status);
  }
  if (rule.kind == FaultKind::kDelay) text += fmt::format(" {}", rule.delay.count());
  if (rule.remaining >= 0) text += fmt::format(" {}", rule.remaining);
  return text;
}

FaultRule* FaultInjector::Match(Stage stage, std::optional<uint8_t> opcode, FaultKind event) {
  for (auto& rule : rules_) {
    if (rule.remaining == 0) continue;
    const Stage rule_stage = IsRequestKind(rule.kind) ? Stage::kRequest
                             : IsEventKind(rule.kind) ? Stage::kEvent
                                                      : Stage::kSend;
    if (rule_stage != stage || (stage == Stage::kEvent && rule.kind != event)) continue;
    if (rule.opcode && opcode && *rule.opcode != *opcode) continue;
    if (rule.remaining > 0) --rule.remaining;
    return &rule;
  }
  return nullptr;
}

FaultInjector::RequestFault FaultInjector::OnRequest(uint8_t opcode) {
  RequestFault fault;
  const FaultRule* rule = Match(Stage::kRequest, opcode);
  if (rule == nullptr) return fault;
  switch (rule->kind) {
    case FaultKind::kStatus:
      fault.kind = RequestFault::Kind::kStatus;
      fault.status = rule->status;
      break;
    case FaultKind::kSilent: fault.kind = RequestFault::Kind::kSilent; break;
    case FaultKind::kDelay:
      fault.kind = RequestFault::Kind::kDelay;
      fault.delay = rule->delay;
      break;
    default: break;
  }
  return fault;
}

FaultInjector::Corruption FaultInjector::OnSend(uint8_t opcode) {
  const FaultRule* rule = Match(Stage::kSend, opcode);
  if (rule == nullptr) return Corruption::kNone;
  return rule->kind == FaultKind::kCorruptChecksum ? Corruption::kChecksum : Corruption::kEnd;
}

bool FaultInjector::FailAuthentication() {
  return Match(Stage::kEvent, std::nullopt, FaultKind::kAuthFail) != nullptr;
}

std::optional<uint8_t> FaultInjector::FailAudio() {
  const FaultRule* rule = Match(Stage::kEvent, std::nullopt, FaultKind::kScoFail);
  if (rule == nullptr) return std::nullopt;
  return rule->status;
}

}  // namespace tarvo::sim
