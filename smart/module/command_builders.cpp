#include "smart/module/command_builders.h"

#include "proto/opcodes.h"
#include "proto/payload_builder.h"
#include "smart/module/module_packet.h"
#include "smart/module/panel_app.h"
#include "smart/module/service_records.h"

namespace tarvo::smart {

using proto::Opcode;
using proto::PayloadBuilder;

namespace {

bool Send(PanelApp& app, Opcode opcode, std::span<const uint8_t> payload = {}) {
  return SendModulePacket(app, +opcode, payload);
}
bool Send(PanelApp& app, Opcode opcode, const PayloadBuilder& payload) {
  return SendModulePacket(app, +opcode, payload.bytes());
}
bool SendThenWait(PanelApp& app, Opcode opcode, std::span<const uint8_t> payload = {}) {
  const bool ok = Send(app, opcode, payload);
  QueueStoreWait(app);
  return ok;
}

const LinkRecord& Record(PanelApp& app, std::size_t record) {
  return app.links.at(record);
}

}  // namespace

bool SendInquiry(PanelApp& app) {
  app.inquiry_params[1] = 32;
  return Send(app, Opcode::GAP_INQUIRY, app.inquiry_params);
}

bool SendRemoteDeviceName(PanelApp& app, std::size_t entry) {
  if (entry >= InquiryList::kCapacity) return false;
  return Send(app, Opcode::GAP_REMOTE_DEVICE_NAME, app.inquiry[entry].address);
}

bool SendReadLocalName(PanelApp& app) {
  return Send(app, Opcode::GAP_READ_LOCAL_NAME);
}

bool SendWriteLocalName(PanelApp& app) {
  const std::size_t length = std::min<std::size_t>(app.local_name_length, app.local_name.size());
  PayloadBuilder payload;
  payload.U8(static_cast<uint8_t>(length)).Bytes(std::span(app.local_name).first(length));
  return Send(app, Opcode::GAP_WRITE_LOCAL_NAME, payload);
}

bool SendReadLocalBda(PanelApp& app) {
  return Send(app, Opcode::GAP_READ_LOCAL_BDA);
}

bool SendSetScanMode(PanelApp& app) {
  const std::array<uint8_t, 2> payload{app.scan_connectable, app.scan_discoverable};
  return Send(app, Opcode::GAP_SET_SCANMODE, payload);
}

bool SendEstablishLink(PanelApp& app, uint8_t local_port, std::size_t record) {
  const LinkRecord& link = Record(app, record);
  PayloadBuilder payload;
  payload.U8(local_port).Address(link.address).U8(link.remote_port);
  return Send(app, Opcode::SPP_ESTABLISH_LINK, payload);
}

bool SendReleaseLink(PanelApp& app, uint8_t local_port) {
  return Send(app, Opcode::SPP_RELEASE_LINK, std::array<uint8_t, 1>{local_port});
}

bool SendTransparentMode(PanelApp& app, uint8_t local_port) {
  return Send(app, Opcode::SPP_TRANSPARENT_MODE, std::array<uint8_t, 1>{local_port});
}

bool SendGetFixedPin(PanelApp& app) {
  return Send(app, Opcode::GAP_GET_FIXED_PIN);
}

bool SendSetFixedPin(PanelApp& app) {
  const std::size_t length = std::min<std::size_t>(app.pin_length, PanelApp::kPinSize);
  PayloadBuilder payload;
  payload.U8(static_cast<uint8_t>(length)).Bytes(std::span(app.pin).first(length));
  return Send(app, Opcode::GAP_SET_FIXED_PIN, payload);
}

bool SendRestoreFactorySettings(PanelApp& app) {
  return SendThenWait(app, Opcode::RESTORE_FACTORY_SETTINGS);
}

bool SendForceMasterRole(PanelApp& app, bool force) {
  return Send(app, Opcode::FORCE_MASTER_ROLE,
              std::array<uint8_t, 1>{force ? uint8_t{1} : uint8_t{0}});
}

bool SendSdapServiceRequest(PanelApp& app, uint16_t uuid) {
  return Send(app, Opcode::SDAP_SERVICE_REQUEST, PayloadBuilder().U8(1).U16(uuid));
}

bool SendSetPortsToOpen(PanelApp& app) {
  return Send(app, Opcode::SET_PORTS_TO_OPEN, PayloadBuilder().U32(app.ports_to_open));
}

bool SendChangeNvsUartSpeed(PanelApp& app) {
  return Send(app, Opcode::CHANGE_NVS_UART_SPEED, std::array<uint8_t, 1>{app.nvs_uart_speed});
}

bool SendReset(PanelApp& app) {
  return Send(app, Opcode::RESET);
}

bool SendChangeLocalBdAddress(PanelApp& app, const proto::BdAddress& address) {
  return Send(app, Opcode::CHANGE_LOCAL_BDADDRESS, address);
}

bool SendStoreClassOfDevice(PanelApp& app) {
  return Send(app, Opcode::STORE_CLASS_OF_DEVICE, app.class_of_device);
}

bool SendEnableSdpRecord(PanelApp& app, uint8_t record, bool enable) {
  const std::array<uint8_t, 2> payload{enable ? uint8_t{1} : uint8_t{0}, record};
  return Send(app, Opcode::ENABLE_SDP_RECORD, payload);
}

bool SendDeleteSdpRecords(PanelApp& app) {
  return SendThenWait(app, Opcode::DELETE_SDP_RECORDS);
}

bool SendStoreSdpRecord(PanelApp& app, int service) {
  return SendThenWait(app, Opcode::STORE_SDP_RECORD, ServiceRecord(service));
}

bool SendSdapConnect(PanelApp& app, std::size_t record) {
  return Send(app, Opcode::SDAP_CONNECT, Record(app, record).address);
}

bool SendSdapDisconnect(PanelApp& app) {
  return Send(app, Opcode::SDAP_DISCONNECT);
}

bool SendSdapServiceBrowse(PanelApp& app, uint16_t uuid) {
  return Send(app, Opcode::SDAP_SERVICE_BROWSE, PayloadBuilder().U16(uuid));
}

bool SendSdapAttributeRequest(PanelApp& app, const std::array<uint8_t, 4>& handle,
                              uint16_t attribute) {
  return Send(app, Opcode::SDAP_ATTRIBUTE_REQUEST,
              PayloadBuilder().Bytes(handle).U8(1).U16(attribute));
}

bool SendWriteRomPatch(PanelApp& app, std::size_t index) {
  if (index >= app.PatchPackets.size()) return false;
  return Send(app, Opcode::WRITE_ROM_PATCH, app.PatchPackets[index]);
}

bool SendWriteOperationMode(PanelApp& app, uint8_t mode) {
  return Send(app, Opcode::WRITE_OPERATION_MODE, std::array<uint8_t, 1>{mode});
}

bool SendSetEventFilter(PanelApp& app, uint8_t filter) {
  return Send(app, Opcode::SET_EVENT_FILTER, std::array<uint8_t, 1>{filter});
}

bool SendSetDefaultAudioConfig(PanelApp& app) {
  return Send(app, Opcode::SET_DEFAULT_AUDIO_CONFIG,
              PayloadBuilder().U16BigEndian(app.default_audio_config));
}

bool SendEstablishScoLink(PanelApp& app, std::size_t record) {
  const LinkRecord& link = Record(app, record);
  return Send(app, Opcode::GAP_ESTABLISH_SCO_LINK,
              PayloadBuilder().Address(link.address).U8(link.sco_parameter).U8(0));
}

bool SendReleaseScoLink(PanelApp& app) {
  return Send(app, Opcode::GAP_RELEASE_SCO_LINK);
}

bool SendMuteMic(PanelApp& app) {
  return Send(app, Opcode::GAP_MUTE_MIC,
              std::array<uint8_t, 1>{app.mic_gain != 0 ? uint8_t{1} : uint8_t{0}});
}

bool SendSetVolume(PanelApp& app) {
  const auto level = static_cast<uint8_t>(app.speaker_volume * 255 / 15);
  return Send(app, Opcode::GAP_SET_VOLUME, std::array<uint8_t, 1>{level});
}

bool SendEnterBluetoothMode(PanelApp& app) {
  return Send(app, Opcode::AWAIT_INITIALIZATION_EVENT);
}

bool SendSetClockAndBaudrate(PanelApp& app) {
  constexpr uint32_t kClockHz = 13'000'000;
  return Send(app, Opcode::SET_CLOCK_AND_BAUDRATE,
              PayloadBuilder().U32(kClockHz).U32(app.uart_baud));
}

bool SendGetPin(PanelApp& app, const proto::BdAddress& address, std::span<const uint8_t> pin) {
  PayloadBuilder payload;
  payload.Address(address).U8(static_cast<uint8_t>(pin.size())).Bytes(pin);
  return Send(app, Opcode::GAP_GET_PIN, payload);
}

}  // namespace tarvo::smart
