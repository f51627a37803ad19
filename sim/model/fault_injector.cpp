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
};

bool IsRequestKind(FaultKind kind) {
  return kind == FaultKind::kStatus || kind == FaultKind::kSilent || kind == FaultKind::kDelay;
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
  if (words.size() < 2) return fail("expected: KIND OPCODE [VALUE] [COUNT]");
  FaultRule rule;
  const auto kind = std::find_if(std::begin(kKinds), std::end(kKinds),
                                 [&](const KindName& k) { return k.name == words[0]; });
  if (kind == std::end(kKinds)) {
    return fail("unknown fault \"" + words[0] +
                "\" (status, silent, delay, corrupt-checksum, corrupt-end)");
  }
  rule.kind = kind->kind;
  if (words[1] != "any") {
    rule.opcode = ParseOpcode(words[1]);
    if (!rule.opcode) return fail("unknown opcode \"" + words[1] + "\"");
  }
  std::size_t next = 2;
  if (rule.kind == FaultKind::kStatus || rule.kind == FaultKind::kDelay) {
    if (words.size() < 3) return fail("missing value after the opcode");
    const auto value = ParseNumber(words[2], rule.kind == FaultKind::kStatus ? 0xFF : 3600000);
    if (!value) return fail("bad value \"" + words[2] + "\"");
    if (rule.kind == FaultKind::kStatus) rule.status = static_cast<uint8_t>(*value);
    if (rule.kind == FaultKind::kDelay) rule.delay = platform::Millis{*value};
    next = 3;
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
  text += ' ';
  text += rule.opcode ? std::string(proto::OpcodeName(*rule.opcode)) : "any";
  if (rule.kind == FaultKind::kStatus) text += fmt::format(" 0x{:02X}", rule.status);
  if (rule.kind == FaultKind::kDelay) text += fmt::format(" {}", rule.delay.count());
  if (rule.remaining >= 0) text += fmt::format(" {}", rule.remaining);
  return text;
}

FaultRule* FaultInjector::Match(uint8_t opcode, bool for_requests) {
  for (auto& rule : rules_) {
    if (rule.remaining == 0 || IsRequestKind(rule.kind) != for_requests) continue;
    if (rule.opcode && *rule.opcode != opcode) continue;
    if (rule.remaining > 0) --rule.remaining;
    return &rule;
  }
  return nullptr;
}

FaultInjector::RequestFault FaultInjector::OnRequest(uint8_t opcode) {
  RequestFault fault;
  const FaultRule* rule = Match(opcode, true);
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
  const FaultRule* rule = Match(opcode, false);
  if (rule == nullptr) return Corruption::kNone;
  return rule->kind == FaultKind::kCorruptChecksum ? Corruption::kChecksum : Corruption::kEnd;
}

}  // namespace tarvo::sim
