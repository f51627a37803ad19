#include "smart/module/trigger_groups.h"

namespace tarvo::smart {

Trigger TriggerGroup(uint8_t op) {
  if (op <= 0x03) return Trigger::kReadLocalName;
  if (op == 0x05) return Trigger::kReadLocalBda;
  if (op == 0x06 || op == 0x16 || op == 0x75) return Trigger::kGetFixedPin;
  if (op >= 0x07 && op <= 0x15) return Trigger::kWait;
  if (op == 0x1A || op == 0x1F) return Trigger::kRestoreFactorySettings;
  if (op == 0x1D || op == 0x28) return Trigger::kForceMasterRole;
  if (op == 0x23) return Trigger::kChangeNvsUartSpeed;
  if (op == 0x24 || op == 0x47) return Trigger::kWriteRomPatch;
  if (op == 0x25 || op == 0x26) return Trigger::kVeldaReady;
  if (op == 0x29 || op == 0x5C || op == 0x63 || op == 0x64) return Trigger::kEnableSdpRecord;
  if (op == 0x2A) return Trigger::kDeleteSdpRecords;
  if (op >= 0x2B && op <= 0x31) return Trigger::kStoreSdpRecord;
  if (op == 0x48) return Trigger::kChangeUartSettings;
  if (op == 0x49 || op == 0x4A) return Trigger::kWriteOperationMode;
  if (op == 0x4C || op == 0x4D || op == 0x4E) return Trigger::kSetEventFilter;
  if (op == 0x4F || op == 0x55 || op == 0x56 || op == 0x5B) return Trigger::kSetDefaultAudioConfig;
  if (op == 0x20 || op == 0x4B || op == 0x52 || op == 0x53 || op == 0x65 || op == 0x66)
    return Trigger::kEnterBluetoothMode;
  if (op == 0x69) return Trigger::kSetClockAndBaudrate;
  if (op >= 0x6B && op <= 0x73) return Trigger::kWriteNvs;
  switch (op) {
    case 0x18:  // GAP_GET_SECURITY_MODE
    case 0x19:  // GAP_SET_SECURITY_MODE
    case 0x1B:  // GAP_REMOVE_PAIRING
    case 0x1C:  // GAP_LIST_PAIRED_DEVICES
    case 0x1E:  // SDAP_SERVICE_REQUEST
    case 0x21:  // GAP_ENTER_SNIFF_MODE
    case 0x27:  // CHANGE_LOCAL_BDADDRESS
    case 0x50:  // GAP_ACL_ESTABLISHED
    case 0x51:  // GAP_ACL_TERMINATED
      return Trigger::kWait;
    default: break;
  }
  if ((op >= 0x32 && op <= 0x46) || (op >= 0x57 && op <= 0x5A) || (op >= 0x5D && op <= 0x62))
    return Trigger::kWait;
  return Trigger::kNone;  // 0x04, 0x17, 0x22, 0x54, 0x67, 0x68, 0x6A, 0x74 and above 0x75
}

}  // namespace tarvo::smart
