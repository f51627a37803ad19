#pragma once
// Names table rows after their `name` member ("code-len-0" becomes code_len_0, as test names allow
// only letters, digits and underscores).

#include <string>

namespace tarvo::testing {

struct RowName {
  template <class ParamInfo>
  std::string operator()(const ParamInfo& row) const {
    std::string name = row.param.name;
    for (char& ch : name) {
      if (ch == '-') ch = '_';
    }
    return name;
  }
};

}  // namespace tarvo::testing
