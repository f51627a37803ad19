#pragma once
// Small helpers shared by the serial layer's tests.

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "platform/pty_pair.h"

namespace tarvo::platform::testing {

/// Test names from the `name` field of a parameter row ("odd-parity" -> "odd_parity").
struct RowName {
  template <typename Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
    std::string name = row.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
  }
};

/// A fresh pty pair; a machine without ptys cannot run these tests at all.
inline PtyPair MakePtyPair() {
  SerialStatus error;
  std::optional<PtyPair> pair = PtyPair::Create(&error);
  if (!pair) {
    ADD_FAILURE() << error.message;
    std::abort();
  }
  return std::move(*pair);
}

}  // namespace tarvo::platform::testing
