#pragma once
// Status bytes the simulated module puts in payload byte 0 of its confirms (and reason bytes of its
// indications). The values both programs tell apart come first; the rest are the module's own
// choices, shown by the programs only as numbers.

#include <cstdint>

namespace tarvo::sim::status {

inline constexpr uint8_t kSuccess = 0x00;
/// WRITE_ROM_PATCH: packet taken, send the next one.
inline constexpr uint8_t kPatchNext = 0x01;
/// No connection to that device (SDAP not connected, no ACL link for SCO, no such pairing).
inline constexpr uint8_t kNoConnection = 0x02;
/// SPP_LINK_ESTABLISHED: link set-up failed (no such channel, pairing failed).
inline constexpr uint8_t kLinkFailed = 0x03;
/// The remote device did not answer the page.
inline constexpr uint8_t kPageTimeout = 0x04;
inline constexpr uint8_t kAuthenticationFailure = 0x05;
/// No room left for another service record.
inline constexpr uint8_t kMemoryFull = 0x07;
/// Reason: the remote device went out of range.
inline constexpr uint8_t kConnectionTimeout = 0x08;
/// The request does not fit the module's present state (an inquiry already running, ...).
inline constexpr uint8_t kCommandDisallowed = 0x0C;
/// The module knows the opcode but does not implement it.
inline constexpr uint8_t kUnsupported = 0x11;
/// A payload of the wrong size or with a value out of range.
inline constexpr uint8_t kInvalidParameter = 0x12;
/// Reason: the remote device closed the link.
inline constexpr uint8_t kRemoteUserTerminated = 0x13;
/// Reason: the host closed the link.
inline constexpr uint8_t kLocalHostTerminated = 0x16;
/// SPP_SEND_DATA: the data were not sent (the remote device is busy); send them again.
inline constexpr uint8_t kDataNotSent = 0x1E;
inline constexpr uint8_t kNoActiveLink = 0x1F;
inline constexpr uint8_t kPortOutOfRange = 0x20;
inline constexpr uint8_t kPortNotOpen = 0x21;
/// A link already runs on that local port.
inline constexpr uint8_t kPortBusy = 0x22;
inline constexpr uint8_t kMoreThanOneLink = 0x23;
/// SDAP: no service of that UUID on the remote device.
inline constexpr uint8_t kServiceNotFound = 0x24;
/// SDAP: no such record handle or attribute.
inline constexpr uint8_t kAttributeNotFound = 0x25;

// WRITE_ROM_PATCH failures.
inline constexpr uint8_t kPatchSplitMetaData = 0x80;
inline constexpr uint8_t kPatchNoResources = 0x81;
inline constexpr uint8_t kPatchTooBig = 0x82;
inline constexpr uint8_t kPatchFormatRevision = 0x83;
inline constexpr uint8_t kPatchNotApplicable = 0x84;
inline constexpr uint8_t kPatchCrc = 0x85;
inline constexpr uint8_t kPatchNvsValidation = 0x86;
inline constexpr uint8_t kPatchAddressRange = 0x87;

}  // namespace tarvo::sim::status
