#pragma once
// MemoryLink: an in-memory serial cable between a host and the simulated module, for tests. Unlike
// a pty it carries breaks (in order with the bytes) and the modem lines: the host's DTR and RTS,
// the module's DSR and CTS.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "sim/model/module_io.h"

namespace tarvo::sim {

enum class LinkSide : uint8_t { kHost, kModule };
enum class ModemLine : uint8_t { kDtr, kRts, kDsr, kCts };

class MemoryLink {
 public:
  /// What one side sent, in order: a run of bytes or a break.
  struct Item {
    bool is_break = false;
    std::vector<uint8_t> bytes;
  };

  void Write(LinkSide from, std::span<const uint8_t> bytes);
  void SendBreak(LinkSide from);
  /// Takes everything sent towards `to`, in order.
  std::vector<Item> Take(LinkSide to);
  /// Takes the bytes sent towards `to`; breaks among them are counted (BreaksTaken).
  std::vector<uint8_t> TakeBytes(LinkSide to);
  std::size_t BreaksTaken(LinkSide to) const { return breaks_[Index(to)]; }
  std::size_t Pending(LinkSide to) const { return queues_[Index(to)].size(); }

  /// DTR and RTS belong to the host, DSR and CTS to the module.
  void SetLine(ModemLine line, bool on) { lines_[static_cast<std::size_t>(line)] = on; }
  bool Line(ModemLine line) const { return lines_[static_cast<std::size_t>(line)]; }

  /// The module's end as a ModuleOutput.
  ModuleOutput& module_output() { return module_output_; }

 private:
  class ModuleEnd final : public ModuleOutput {
   public:
    explicit ModuleEnd(MemoryLink& link) : link_(link) {}
    void Write(std::span<const uint8_t> bytes) override { link_.Write(LinkSide::kModule, bytes); }
    void Break() override { link_.SendBreak(LinkSide::kModule); }

   private:
    MemoryLink& link_;
  };

  static std::size_t Index(LinkSide side) { return static_cast<std::size_t>(side); }
  static LinkSide Other(LinkSide side) {
    return side == LinkSide::kHost ? LinkSide::kModule : LinkSide::kHost;
  }

  std::deque<Item> queues_[2];  // indexed by the receiving side
  std::size_t breaks_[2] = {0, 0};
  bool lines_[4] = {true, true, true, true};
  ModuleEnd module_output_{*this};
};

}  // namespace tarvo::sim
