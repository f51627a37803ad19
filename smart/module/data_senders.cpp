#include "smart/module/data_senders.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "proto/frame.h"
#include "proto/opcodes.h"
#include "smart/module/panel_app.h"

namespace tarvo::smart {

namespace {

// As the status line shows data: the bytes as characters, up to a zero byte.
std::string AsText(std::span<const uint8_t> data) {
  const auto end = std::find(data.begin(), data.end(), 0);
  return std::string(data.begin(), end);
}

bool WriteAll(CSerialPort& port, std::span<const uint8_t> bytes) {
  return port.Write(bytes.data(), bytes.size()) == bytes.size();
}

// Writes until the whole chunk is out; a write that takes nothing counts as a failed attempt.
bool WriteRaw(PanelApp& app, std::span<const uint8_t> chunk) {
  std::size_t done = 0;
  int idle = 0;
  while (done < chunk.size()) {
    const std::size_t took = app.ModulePort.Write(chunk.data() + done, chunk.size() - done);
    done += took;
    if (took != 0) continue;
    if (++idle == kRawWriteAttempts) {
      app.AddStatus(fmt::format(fmt::runtime(kRawNotSent), done, chunk.size()));
      return false;
    }
  }
  return true;
}

std::array<uint8_t, 6> Header(uint8_t opcode, std::size_t length) {
  const auto type = static_cast<uint8_t>(proto::PacketType::kRequest);
  const auto n = static_cast<uint16_t>(length);
  return {proto::kStartByte,
          type,
          opcode,
          static_cast<uint8_t>(n & 0xFF),
          static_cast<uint8_t>(n >> 8),
          proto::FrameChecksum(type, opcode, n)};
}

bool FramedSppData(PanelApp& app, uint8_t port, const std::vector<uint8_t>& data) {
  const auto n = static_cast<uint16_t>(data.size());
  const std::array<uint8_t, 3> head{port, static_cast<uint8_t>(n & 0xFF),
                                    static_cast<uint8_t>(n >> 8)};
  bool ok = WriteAll(app.ModulePort, Header(+proto::Opcode::SPP_SEND_DATA, data.size() + 3));
  if (ok) {
    ok = WriteAll(app.ModulePort, head);
    if (!data.empty() && !WriteAll(app.ModulePort, data)) return false;
    ok = WriteAll(app.ModulePort, std::span(&proto::kEndByte, 1)) && ok;
  }
  if (app.spp_state != 10) {
    app.AddStatus(fmt::format("TX:Send Data LP{:02x}: {} ", port, AsText(data)));
  }
  if (app.log_to_file && app.log) {
    std::vector<uint8_t> copy(head.begin(), head.end());
    copy.insert(copy.end(), data.begin(), data.end());
    if (copy.size() > 340) copy.resize(340);
    app.log->LogSentPacket(+proto::Opcode::SPP_SEND_DATA, copy);
  }
  return ok;
}

}  // namespace

bool SendSppData(PanelApp& app, uint8_t port, std::span<const uint8_t> data) {
  if (app.TransparentMode && app.spp_state == 5) {
    app.AddStatus(fmt::format("TX(RAW): {}", AsText(data)));
    return app.writer.Run([&app, bytes = std::vector<uint8_t>(data.begin(), data.end())] {
      return WriteAll(app.ModulePort, bytes);
    });
  }
  if (app.TransparentMode) {
    return app.writer.Run([&app, chunk = app.transfer_chunk] { return WriteRaw(app, chunk); });
  }
  return app.writer.Run([&app, port, bytes = std::vector<uint8_t>(data.begin(), data.end())] {
    return FramedSppData(app, port, bytes);
  });
}

bool SendNvsWrite(PanelApp& app, uint16_t address, std::span<const uint8_t> data) {
  return app.writer.Run([&app, address, bytes = std::vector<uint8_t>(data.begin(), data.end())] {
    const std::array<uint8_t, 3> head{static_cast<uint8_t>(address & 0xFF),
                                      static_cast<uint8_t>(address >> 8),
                                      static_cast<uint8_t>(bytes.size())};
    if (!WriteAll(app.ModulePort, Header(+proto::Opcode::WRITE_NVS, bytes.size() + 3)))
      return false;
    if (!WriteAll(app.ModulePort, head)) return false;
    if (!bytes.empty() && !WriteAll(app.ModulePort, bytes)) return false;
    return WriteAll(app.ModulePort, std::span(&proto::kEndByte, 1));
  });
}

bool SendStartByte(PanelApp& app) {
  return app.writer.Run([&app] {
    constexpr uint8_t kStart = 0x01;
    return WriteAll(app.ModulePort, std::span(&kStart, 1));
  });
}

}  // namespace tarvo::smart
