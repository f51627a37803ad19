#pragma once
// Device addresses as the panel's status lines and fields show them: lower-case hex groups, most
// significant first ("00:1a:7d:da:71:13"). The workbench shows upper case (proto::FormatBdAddress).

#include <string>

#include "proto/bd_address.h"

namespace tarvo::smart {

std::string PanelAddressText(const proto::BdAddress& address);

}  // namespace tarvo::smart
