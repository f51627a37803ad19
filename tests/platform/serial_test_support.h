#pragma once
// Small helpers shared by the serial layer's tests.

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/pty_pair.h"
#include "platform/serial_line.h"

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

/// Reads until `count` bytes came or a read brings nothing (10 s each, so the loop is bounded).
inline std::vector<uint8_t> ReadAll(SerialLine& line, std::size_t count) {
  std::vector<uint8_t> got(count);
  std::size_t done = 0;
  while (done < count) {
    const TransferResult r =
        line.Read(got.data() + done, count - done, ReadTimeouts{kNoDeadline, 10'000});
    done += r.bytes;
    if (r.bytes == 0 || !r.status) break;
  }
  got.resize(done);
  return got;
}

}  // namespace tarvo::platform::testing
