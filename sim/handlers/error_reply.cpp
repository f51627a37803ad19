#include "sim/handlers/error_reply.h"

#include <algorithm>

#include "proto/opcodes.h"
#include "proto/payload_builder.h"

namespace tarvo::sim {
namespace {

using proto::Opcode;

// Request byte `at`, or 0 when the request is too short.
uint8_t From(std::span<const uint8_t> request, std::size_t at) {
  return at < request.size() ? request[at] : 0;
}

}  // namespace

std::vector<uint8_t> FailurePayload(uint8_t opcode, uint8_t status,
                                    std::span<const uint8_t> request) {
  proto::PayloadBuilder out;
  out.U8(status);
  switch (static_cast<Opcode>(opcode)) {
    // status, local port
    case Opcode::SPP_SET_PORT_CONFIG:
    case Opcode::SPP_GET_PORT_CONFIG:
    case Opcode::SPP_ESTABLISH_LINK:
    case Opcode::SPP_RELEASE_LINK:
    case Opcode::SPP_SEND_DATA:
    case Opcode::SPP_TRANSPARENT_MODE:
    case Opcode::SPP_CONNECT_DEFAULT_CON:
    case Opcode::SPP_DELETE_DEFAULT_CON:
    case Opcode::SPP_STORE_DEFAULT_CON:
    case Opcode::SPP_GET_PORT_STATUS:
    case Opcode::SPP_PORT_SET_DTR:
    case Opcode::SPP_PORT_SET_RTS:
    case Opcode::SPP_PORT_BREAK:
    case Opcode::SPP_SET_LINK_TIMEOUT:
    case Opcode::SPP_GET_LINK_TIMEOUT: out.U8(From(request, 0)); break;
    // status, record number
    case Opcode::ENABLE_SDP_RECORD: out.U8(From(request, 1)); break;
    case Opcode::STORE_SPP_RECORD:
    case Opcode::STORE_DUN_RECORD:
    case Opcode::STORE_FAX_RECORD:
    case Opcode::STORE_OPP_RECORD:
    case Opcode::STORE_FTP_RECORD:
    case Opcode::STORE_SYNC_RECORD:
    case Opcode::STORE_SDP_RECORD: out.U8(0xFF); break;
    // status, device address [, more]
    case Opcode::GAP_REMOTE_DEVICE_NAME:
      out.Bytes(request.first(std::min<std::size_t>(request.size(), 6))).PadTo(8);
      break;
    case Opcode::GAP_ESTABLISH_SCO_LINK:
    case Opcode::GAP_ENTER_SNIFF_MODE:
    case Opcode::GAP_EXIT_SNIFF_MODE:
    case Opcode::GAP_ENTER_PARK_MODE:
    case Opcode::GAP_EXIT_PARK_MODE:
    case Opcode::GAP_ENTER_HOLD_MODE:
    case Opcode::GAP_SET_LINK_POLICY:
    case Opcode::GAP_GET_LINK_POLICY:
    case Opcode::GAP_REMOVE_PAIRING:
    case Opcode::READ_RSSI:
    case Opcode::GAP_GET_PIN:
      out.Bytes(request.first(std::min<std::size_t>(request.size(), 6))).PadTo(7);
      break;
    case Opcode::GAP_RELEASE_SCO_LINK: out.U8(0); break;  // reason
    case Opcode::GAP_INQUIRY: out.U8(0); break;           // devices found
    case Opcode::GAP_READ_LOCAL_NAME:
    case Opcode::GAP_GET_FIXED_PIN:
    case Opcode::GAP_LIST_PAIRED_DEVICES: out.U8(0); break;  // a length or count of 0
    case Opcode::GAP_READ_LOCAL_BDA: out.PadTo(7); break;
    // SDAP: the offsets both sides read stay inside the payload
    case Opcode::SDAP_SERVICE_BROWSE:
      out.U8(0).U16(0).U8(From(request, 0)).U8(From(request, 1)).U8(0);
      break;
    case Opcode::SDAP_SERVICE_REQUEST:
    case Opcode::SDAP_SERVICE_SEARCH: out.PadTo(6); break;
    case Opcode::SDAP_ATTRIBUTE_REQUEST: out.U16(0); break;
    // NVS: address and count
    case Opcode::READ_NVS: out.U8(From(request, 0)).U8(From(request, 1)).U8(0); break;
    case Opcode::WRITE_NVS:
      out.U8(From(request, 0)).U8(From(request, 1)).U8(From(request, 2));
      break;
    default: break;
  }
  return out.Take();
}

}  // namespace tarvo::sim
