#pragma once
// The setup machine looks at a packet through its trigger group: opcodes of one group move every
// chain state alike, so a stray indication of the wait group moves a waiting chain on too.

#include <cstdint>

namespace tarvo::smart {

enum class Trigger : uint8_t {
  kNone,  // ignored in every state (and every opcode above the catalogue)
  kReadLocalName,
  kReadLocalBda,
  kGetFixedPin,
  kRestoreFactorySettings,
  kForceMasterRole,
  kChangeNvsUartSpeed,
  kWriteRomPatch,  // acts on confirms only
  kVeldaReady,
  kEnableSdpRecord,
  kDeleteSdpRecords,
  kStoreSdpRecord,
  kChangeUartSettings,
  kWriteOperationMode,
  kSetEventFilter,
  kSetDefaultAudioConfig,
  kEnterBluetoothMode,
  kSetClockAndBaudrate,
  kWriteNvs,  // acts on confirms only
  kWait,      // the states waiting for the CHANGE_LOCAL_BDADDRESS confirm
};

Trigger TriggerGroup(uint8_t opcode);

}  // namespace tarvo::smart
