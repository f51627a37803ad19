#include "smart/module/inquiry_step.h"

#include "proto/opcodes.h"
#include "smart/module/command_builders.h"
#include "smart/module/panel_app.h"

namespace tarvo::smart {

using proto::Opcode;

void InquiryStep(PanelApp& app) {
  const ReceivedPacket& p = app.ReceivedPacket;
  InquiryList& list = app.inquiry;
  switch (app.CurrentOperation) {
    case 101:
      app.CurrentOperation = 102;
      SendInquiry(app);
      break;
    case 102:
      // A full list or a report too short to name the device stores nothing.
      if (p.complete && p.opcode == +Opcode::GAP_DEVICE_FOUND && p.length >= 6) {
        list.Add(proto::ReadBdAddress(p.Payload()), p.Payload().subspan(6));
      }
      break;
    case 103: app.CurrentOperation = 109; break;
    case 105:
      if (!p.complete || p.opcode != +Opcode::GAP_REMOTE_DEVICE_NAME) break;
      if (p.length >= 8) list.SetName(list.name_index, p.payload[7], p.Payload().subspan(8));
      ++list.name_index;
      if (list.name_index < list.device_count) {
        SendRemoteDeviceName(app, list.name_index);
      } else {
        list.name_index = 0;
        app.CurrentOperation = 109;
      }
      break;
    default: break;
  }
}

}  // namespace tarvo::smart
