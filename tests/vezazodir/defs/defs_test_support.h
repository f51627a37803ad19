#pragma once
// Helpers shared by the definition tests: a compact description of a loaded set, the messages the
// fake user saw, and packets in buffers of their exact size (so a sanitizer sees any over-read).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fakes/fake_user_dialogs.h"
#include "proto/hex_digit.h"
#include "vezazodir/defs/definition_set.h"

namespace tarvo::vezazodir::defs_test {

inline std::string DescribeField(const ParameterDefinition& field) {
  std::string out;
  switch (field.kind) {
    case ParameterKind::FixedSize: {
      proto::AppendHexByte(out, static_cast<uint8_t>(field.size));
      break;
    }
    case ParameterKind::ByteLengthPrefixed: out += "V"; break;
    case ParameterKind::WordLengthPrefixed: out += "W"; break;
    case ParameterKind::Structure: {
      out += "S{";
      for (std::size_t i = 0; i < field.members.size(); ++i) {
        if (i) out += ", ";
        out += DescribeField(field.members[i]);
      }
      return out + "}";
    }
  }
  out += " '" + field.name + "'";
  if (field.show_as_text) out += " T";
  return out;
}

/// "52 2A 'NAME': 01 'Status', V 'Name' T, S{02 'UUID'} | 43 ..." in file order.
inline std::string Describe(const DefinitionSet& set) {
  std::string out;
  for (const PacketDefinition& definition : set.definitions()) {
    if (!out.empty()) out += " | ";
    for (uint8_t byte : {definition.packet_type, definition.opcode}) {
      proto::AppendHexByte(out, byte);
      out += ' ';
    }
    out += "'" + definition.name + "':";
    for (std::size_t i = 0; i < definition.parameters.size(); ++i) {
      out += i ? ", " : " ";
      out += DescribeField(definition.parameters[i]);
    }
  }
  return out;
}

/// The texts of the messages shown, after checking that each is a plain "Error" box.
inline std::vector<std::string> ErrorTexts(const platform::FakeUserDialogs& dialogs,
                                           platform::MessageIcon icon) {
  std::vector<std::string> texts;
  for (const platform::DialogRecord& record : dialogs.records()) {
    if (record.kind == platform::DialogKind::kMessage && record.caption == "Error" &&
        record.icon == icon) {
      texts.push_back(record.text);
    } else {
      texts.push_back("unexpected dialog: " + record.caption + ": " + record.text);
    }
  }
  return texts;
}

/// Names a table row after its `name` field, with "-" turned into "_" for GoogleTest.
struct RowName {
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
    std::string name = row.param.name;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
  }
};

/// A copy of `bytes` on the heap with nothing after its last byte.
class ExactPacket {
 public:
  explicit ExactPacket(std::span<const uint8_t> bytes)
      : size_(bytes.size()), data_(std::make_unique<uint8_t[]>(bytes.size())) {
    std::copy(bytes.begin(), bytes.end(), data_.get());
  }
  std::span<const uint8_t> span() const { return {data_.get(), size_}; }

 private:
  std::size_t size_;
  std::unique_ptr<uint8_t[]> data_;
};

}  // namespace tarvo::vezazodir::defs_test
