// Audio: the SCO link, volume and microphone, and the stored audio settings. The SCO link's
// handlers start link operations and keep the whole context; the others see settings and registers.
#include "proto/status_codes.h"
#include "sim/handlers/handler_views.h"
#include "sim/handlers/handlers.h"
#include "sim/model/link_ops.h"

namespace tarvo::sim {
namespace {

using proto::Opcode;

// Payload: address, SCO parameter byte, 0. Needs an ACL link to that device. Confirm: status,
// address; then the GAP_ESTABLISH_SCO_LINK indication: status, address.
void EstablishSco(ModuleContext& ctx, const Request& r) {
  if (r.payload.size() < 6) return ctx.Fail(r, proto::status::kInvalidParameter);
  const proto::BdAddress peer = proto::ReadBdAddress(r.payload);
  if (ctx.links.acl.count(peer) == 0) return ctx.Fail(r, proto::status::kNoConnection);
  if (ctx.links.sco_peer) return ctx.Fail(r, proto::status::kCommandDisallowed);
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).Address(peer);
  ctx.Confirm(Opcode::GAP_ESTABLISH_SCO_LINK, p);
  ctx.After(ctx.config.timing.sco, [&ctx, peer] {
    if (ctx.links.acl.count(peer) != 0 && !ctx.links.sco_peer) OpenAudio(ctx, peer);
  });
}

// Confirm: status, reason (byte 1). No indication follows.
void ReleaseSco(ModuleContext& ctx, const Request& r) {
  if (!ctx.links.sco_peer) return ctx.Fail(r, proto::status::kNoConnection);
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).U8(proto::status::kLocalHostTerminated);
  ctx.Confirm(Opcode::GAP_RELEASE_SCO_LINK, p);
  CloseAudio(ctx, proto::status::kLocalHostTerminated, false);
}

void ChangeScoPacket(ModuleContext& ctx, const Request& r) {
  if (!ctx.links.sco_peer) return ctx.Fail(r, proto::status::kNoConnection);
  ConfirmOk(ctx, r);
}

// Payload: 1 byte; any value is taken as it is.
void MuteMic(SettingsView& view, const Request& r) {
  if (r.payload.size() != 1) return view.reply.Fail(r, proto::status::kInvalidParameter);
  view.registers.mic_muted = r.payload[0];
  view.reply.ConfirmOk(r);
}

void SetVolume(SettingsView& view, const Request& r) {
  if (r.payload.size() != 1) return view.reply.Fail(r, proto::status::kInvalidParameter);
  view.registers.volume = r.payload[0];
  view.reply.ConfirmOk(r);
}

void GetVolume(SettingsView& view, const Request& r) {
  (void)r;
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess).U8(static_cast<uint8_t>(view.registers.volume));
  view.reply.Confirm(Opcode::GAP_GET_VOLUME, p);
}

// Payload: the 16-bit setting, high byte first.
void SetDefaultAudioConfig(SettingsView& view, const Request& r) {
  if (r.payload.size() != 2) return view.reply.Fail(r, proto::status::kInvalidParameter);
  view.settings.default_audio_config = static_cast<uint16_t>(r.payload[0] << 8 | r.payload[1]);
  view.reply.ConfirmOk(r);
}

// Confirm: status, the setting high byte first.
void GetDefaultAudioConfig(SettingsView& view, const Request& r) {
  const uint16_t config = view.settings.default_audio_config;
  proto::PayloadBuilder p;
  p.U8(proto::status::kSuccess)
      .U8(static_cast<uint8_t>(config >> 8))
      .U8(static_cast<uint8_t>(config));
  view.reply.Confirm(r.opcode, p.bytes());
}

// The audio settings of the present SCO link: taken and reported like the default.
void SetAudioConfig(SettingsView& view, const Request& r) {
  if (r.payload.empty()) return view.reply.Fail(r, proto::status::kInvalidParameter);
  view.reply.ConfirmOk(r);
}

}  // namespace

void AddAudioHandlers(HandlerTable& t) {
  t[+Opcode::GAP_ESTABLISH_SCO_LINK] = EstablishSco;
  t[+Opcode::GAP_RELEASE_SCO_LINK] = ReleaseSco;
  t[+Opcode::GAP_CHANGE_SCO_PACKET] = ChangeScoPacket;
  t[+Opcode::GAP_MUTE_MIC] = Via<MuteMic>;
  t[+Opcode::GAP_SET_VOLUME] = Via<SetVolume>;
  t[+Opcode::GAP_GET_VOLUME] = Via<GetVolume>;
  t[+Opcode::SET_DEFAULT_AUDIO_CONFIG] = Via<SetDefaultAudioConfig>;
  t[+Opcode::GET_DEFAULT_AUDIO_CONFIG] = Via<GetDefaultAudioConfig>;
  t[+Opcode::GAP_SET_AUDIO_CONFIG] = Via<SetAudioConfig>;
  t[+Opcode::GAP_GET_AUDIO_CONFIG] = Via<GetDefaultAudioConfig>;
  t[+Opcode::SET_PCM_SLAVE_CONFIG] = Via<SetAudioConfig>;
}

}  // namespace tarvo::sim
