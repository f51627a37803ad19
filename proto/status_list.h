#pragma once
// The one list of status bytes the module puts in payload byte 0 of its confirms (and in the reason
// bytes of its indications): identifier, value, name. The constants of status_codes.h and the name
// table are generated from it. The values both programs tell apart come first; the rest are the
// module's own choices, which the programs show only as numbers.
//
//   kSuccess                 every request: done
//   kPatchNext               WRITE_ROM_PATCH: packet taken, send the next one
//   kNoConnection            no connection to that device (SDAP not connected, no ACL link for
//                            SCO, no such pairing)
//   kLinkFailed              SPP_LINK_ESTABLISHED: link set-up failed (no such channel, pairing)
//   kPageTimeout             the remote device did not answer the page
//   kMemoryFull              no room left for another service record
//   kConnectionTimeout       reason: the remote device went out of range
//   kCommandDisallowed       the request does not fit the module's present state
//   kUnsupported             the module knows the opcode but does not implement it
//   kInvalidParameter        a payload of the wrong size or with a value out of range
//   kRemoteUserTerminated    reason: the remote device closed the link
//   kLocalHostTerminated     reason: the host closed the link
//   kDataNotSent             SPP_SEND_DATA: not sent (the remote device is busy); send again
//   kPortBusy                a link already runs on that local port
//   kServiceNotFound         SDAP: no service of that UUID on the remote device
//   kAttributeNotFound       SDAP: no such record handle or attribute
//   kPatch...                WRITE_ROM_PATCH failures, each with its own message in the workbench

// clang-format off
#define TARVO_STATUS_LIST(X) \
  X(kSuccess, 0x00, "SUCCESS") \
  X(kPatchNext, 0x01, "PATCH_NEXT") \
  X(kNoConnection, 0x02, "NO_CONNECTION") \
  X(kLinkFailed, 0x03, "LINK_FAILED") \
  X(kPageTimeout, 0x04, "PAGE_TIMEOUT") \
  X(kAuthenticationFailure, 0x05, "AUTHENTICATION_FAILURE") \
  X(kMemoryFull, 0x07, "MEMORY_FULL") \
  X(kConnectionTimeout, 0x08, "CONNECTION_TIMEOUT") \
  X(kCommandDisallowed, 0x0C, "COMMAND_DISALLOWED") \
  X(kUnsupported, 0x11, "UNSUPPORTED") \
  X(kInvalidParameter, 0x12, "INVALID_PARAMETER") \
  X(kRemoteUserTerminated, 0x13, "REMOTE_USER_TERMINATED") \
  X(kLocalHostTerminated, 0x16, "LOCAL_HOST_TERMINATED") \
  X(kDataNotSent, 0x1E, "DATA_NOT_SENT") \
  X(kNoActiveLink, 0x1F, "NO_ACTIVE_LINK") \
  X(kPortOutOfRange, 0x20, "PORT_OUT_OF_RANGE") \
  X(kPortNotOpen, 0x21, "PORT_NOT_OPEN") \
  X(kPortBusy, 0x22, "PORT_BUSY") \
  X(kMoreThanOneLink, 0x23, "MORE_THAN_ONE_LINK") \
  X(kServiceNotFound, 0x24, "SERVICE_NOT_FOUND") \
  X(kAttributeNotFound, 0x25, "ATTRIBUTE_NOT_FOUND") \
  X(kPatchSplitMetaData, 0x80, "PATCH_SPLIT_META_DATA") \
  X(kPatchNoResources, 0x81, "PATCH_NO_RESOURCES") \
  X(kPatchTooBig, 0x82, "PATCH_TOO_BIG") \
  X(kPatchFormatRevision, 0x83, "PATCH_FORMAT_REVISION") \
  X(kPatchNotApplicable, 0x84, "PATCH_NOT_APPLICABLE") \
  X(kPatchCrc, 0x85, "PATCH_CRC") \
  X(kPatchNvsValidation, 0x86, "PATCH_NVS_VALIDATION") \
  X(kPatchAddressRange, 0x87, "PATCH_ADDRESS_RANGE")
// clang-format on
