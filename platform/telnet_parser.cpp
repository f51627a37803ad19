#include "platform/telnet_parser.h"

#include "platform/telnet_codes.h"

namespace tarvo::platform {

using namespace telnet;

void TelnetParser::SubByte(uint8_t byte) {
  if (sub_size_ < sub_.size()) {
    sub_[sub_size_++] = byte;
  } else {
    sub_overflow_ = true;
  }
}

void TelnetParser::Feed(std::span<const uint8_t> bytes, TelnetSink& sink) {
  std::size_t run = 0;  // start of the data run in progress (valid in State::kData)
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t byte = bytes[i];
    switch (state_) {
      case State::kData:
        if (byte == kIac) {
          if (i > run) sink.OnData(bytes.subspan(run, i - run));
          state_ = State::kIac;
        }
        break;
      case State::kIac:
        if (byte == kIac) {
          // The escaped 0xFF starts the next run: no copy needed.
          state_ = State::kData;
          run = i;
        } else if (byte == kWill || byte == kWont || byte == kDo || byte == kDont) {
          verb_ = byte;
          state_ = State::kOption;
        } else if (byte == kSb) {
          state_ = State::kSubOption;
        } else {
          if (byte != kSe) sink.OnCommand(byte);
          state_ = State::kData;
          run = i + 1;
        }
        break;
      case State::kOption:
        sink.OnNegotiation(verb_, byte);
        state_ = State::kData;
        run = i + 1;
        break;
      case State::kSubOption:
        sub_option_ = byte;
        sub_size_ = 0;
        sub_overflow_ = false;
        state_ = State::kSub;
        break;
      case State::kSub:
        if (byte == kIac) {
          state_ = State::kSubIac;
        } else {
          SubByte(byte);
        }
        break;
      case State::kSubIac:
        if (byte == kIac) {
          SubByte(kIac);
          state_ = State::kSub;
        } else if (byte == kSe) {
          if (sub_overflow_) {
            ++dropped_;
          } else {
            sink.OnSubnegotiation(sub_option_, std::span<const uint8_t>(sub_.data(), sub_size_));
          }
          state_ = State::kData;
          run = i + 1;
        } else {
          // A peer that forgot IAC SE: drop what was collected and read this byte as the
          // command that follows IAC.
          ++dropped_;
          state_ = State::kIac;
          --i;
        }
        break;
    }
  }
  if (state_ == State::kData && bytes.size() > run) sink.OnData(bytes.subspan(run));
}

}  // namespace tarvo::platform
