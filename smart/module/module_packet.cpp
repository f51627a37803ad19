#include "smart/module/module_packet.h"

#include <array>
#include <vector>

#include "proto/frame.h"
#include "smart/module/firmware_waits.h"
#include "smart/module/panel_app.h"

namespace tarvo::smart {

namespace {

bool WriteAll(CSerialPort& port, const uint8_t* bytes, std::size_t count) {
  return port.Write(bytes, count) == count;
}

bool WriteFrame(PanelApp& app, uint8_t opcode, std::span<const uint8_t> payload) {
  const auto length = static_cast<uint16_t>(payload.size());
  const auto type = static_cast<uint8_t>(proto::PacketType::kRequest);
  const std::array<uint8_t, 6> header{proto::kStartByte,
                                      type,
                                      opcode,
                                      static_cast<uint8_t>(length & 0xFF),
                                      static_cast<uint8_t>(length >> 8),
                                      proto::FrameChecksum(type, opcode, length)};
  bool ok = WriteAll(app.ModulePort, header.data(), header.size());
  if (ok) {
    if (length != 0 && !WriteAll(app.ModulePort, payload.data(), payload.size())) return false;
    ok = WriteAll(app.ModulePort, &proto::kEndByte, 1);
  }
  if (app.log_to_file && app.log) app.log->LogSentPacket(opcode, payload);
  return ok;
}

}  // namespace

void QueueBreakPulse(PanelApp& app) {
  app.writer.Run([&app] {
    app.ModulePort.SetBreak();
    return true;
  });
  app.writer.Pause(kBreakPulse);
  app.writer.Run([&app] {
    app.ModulePort.ClearBreak();
    return true;
  });
}

void QueueStoreWait(PanelApp& app) {
  if (FirmwareNeedsWaits(app.firmware_version)) app.writer.Pause(kStoreWait);
}

bool SendModulePacket(PanelApp& app, uint8_t opcode, std::span<const uint8_t> payload) {
  if (app.TransparentMode) {
    QueueBreakPulse(app);
    app.writer.Pause(kBreakPulse);
  }
  if (!app.writer.Busy()) return WriteFrame(app, opcode, payload);
  return app.writer.Run(
      [&app, opcode, bytes = std::vector<uint8_t>(payload.begin(), payload.end())] {
        return WriteFrame(app, opcode, bytes);
      });
}

}  // namespace tarvo::smart
