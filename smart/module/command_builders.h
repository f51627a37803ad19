#pragma once
// One builder per request the panel sends. Each fills the payload from its arguments and the
// panel's settings and returns SendModulePacket's result. Builders do not check lengths their
// callers limit (PIN, SPP data) and let port failures pass to the caller.

#include <array>
#include <cstdint>
#include <span>

#include "proto/bd_address.h"

namespace tarvo::smart {

class PanelApp;

bool SendInquiry(PanelApp& app);                              // 0x00, response limit 32
bool SendRemoteDeviceName(PanelApp& app, std::size_t entry);  // 0x02, inquiry list entry
bool SendReadLocalName(PanelApp& app);                        // 0x03
bool SendWriteLocalName(PanelApp& app);                       // 0x04, the stored local name
bool SendReadLocalBda(PanelApp& app);                         // 0x05
bool SendSetScanMode(PanelApp& app);                          // 0x06, the stored scan mode
bool SendEstablishLink(PanelApp& app, uint8_t local_port, std::size_t record);  // 0x0A
bool SendReleaseLink(PanelApp& app, uint8_t local_port);                        // 0x0D
bool SendTransparentMode(PanelApp& app, uint8_t local_port);                    // 0x11
bool SendGetFixedPin(PanelApp& app);                                            // 0x16
bool SendSetFixedPin(PanelApp& app);                        // 0x17, the stored PIN
bool SendRestoreFactorySettings(PanelApp& app);             // 0x1A, then the store wait
bool SendForceMasterRole(PanelApp& app, bool force);        // 0x1D
bool SendSdapServiceRequest(PanelApp& app, uint16_t uuid);  // 0x1E
bool SendSetPortsToOpen(PanelApp& app);                     // 0x22, the stored mask
bool SendChangeNvsUartSpeed(PanelApp& app);                 // 0x23, the stored speed code
bool SendReset(PanelApp& app);                              // 0x26
bool SendChangeLocalBdAddress(PanelApp& app, const proto::BdAddress& address);  // 0x27
bool SendStoreClassOfDevice(PanelApp& app);                                     // 0x28
bool SendEnableSdpRecord(PanelApp& app, uint8_t record, bool enable);           // 0x29
bool SendDeleteSdpRecords(PanelApp& app);                  // 0x2A, then the store wait
bool SendStoreSdpRecord(PanelApp& app, int service);       // 0x31, then the store wait
bool SendSdapConnect(PanelApp& app, std::size_t record);   // 0x32
bool SendSdapDisconnect(PanelApp& app);                    // 0x33
bool SendSdapServiceBrowse(PanelApp& app, uint16_t uuid);  // 0x35
bool SendSdapAttributeRequest(PanelApp& app, const std::array<uint8_t, 4>& handle,
                              uint16_t attribute);  // 0x3F
/// 0x47 with PatchPackets[index]; false (nothing sent) when there is no such packet.
bool SendWriteRomPatch(PanelApp& app, std::size_t index);
bool SendWriteOperationMode(PanelApp& app, uint8_t mode);      // 0x4A
bool SendSetEventFilter(PanelApp& app, uint8_t filter);        // 0x4E
bool SendSetDefaultAudioConfig(PanelApp& app);                 // 0x5B, most significant first
bool SendEstablishScoLink(PanelApp& app, std::size_t record);  // 0x5D
bool SendReleaseScoLink(PanelApp& app);                        // 0x5E
bool SendMuteMic(PanelApp& app);                               // 0x5F, the stored gain
bool SendSetVolume(PanelApp& app);                             // 0x60, the stored volume
bool SendEnterBluetoothMode(PanelApp& app);                    // 0x66
bool SendSetClockAndBaudrate(PanelApp& app);                   // 0x69, 13 MHz and the UART speed
bool SendGetPin(PanelApp& app, const proto::BdAddress& address,
                std::span<const uint8_t> pin);  // 0x75, the answer to a PIN request

}  // namespace tarvo::smart
