#pragma once
// What every workbench tool needs from the main window: a way to send a packet, and the caption of
// the plain message boxes it shows.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace tarvo::vezazodir {

/// The main window's SendPacket: queues a whole frame (at most 340 bytes) and logs it; false when
/// it could not be queued (SendPacket has then told the user). Tests pass a recorder.
using SendPacketFunction = std::function<bool(std::span<const uint8_t> frame)>;

/// Plain message boxes carry the application's title as their caption (the tools do not depend on
/// the main window's code, which has the same title).
inline constexpr std::string_view kPlainMessageCaption = "TarvoVezazodir";

}  // namespace tarvo::vezazodir
