#pragma once
// The AT text the control panel's audio gateway and headset read from their links: cutting one line
// out of a link's receive buffer and recognising it against the fixed vocabulary of commands (the
// panel as audio gateway, reading a headset) and result codes (the panel as headset, reading a
// gateway).
//
// The receive buffer holds 1000 bytes. When data arrive that do not fit, the oldest bytes are
// dropped to make room: a line that never ends then cannot shut out the lines that follow it, and
// the newest text, the one the remote side waits for an answer to, is the one kept.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tarvo::smart {

inline constexpr std::size_t kAtReceiveBufferSize = 1000;
/// Room for a parameter's text (the keypad code is the one the panel reads).
inline constexpr std::size_t kAtParameterSize = 30;

/// The bytes a link has received and nobody has taken yet.
struct AtReceiveBuffer {
  std::array<uint8_t, kAtReceiveBufferSize> bytes{};
  uint16_t count = 0;

  std::span<const uint8_t> Held() const { return std::span(bytes).first(count); }
};

/// Appends `data`, dropping the oldest held bytes (and, for a run longer than the whole buffer,
/// the run's own first bytes) so that nothing is stored past the end. Returns how many bytes were
/// dropped.
std::size_t AppendAtData(AtReceiveBuffer& buffer, std::span<const uint8_t> data);

enum class AtMode : uint8_t {
  kResult = 0,   // the panel as headset: "\r\nOK\r\n" style result lines from a gateway
  kCommand = 1,  // the panel as audio gateway: "AT+CKPD=200\r" style command lines from a headset
};

/// Codes the link machines act on (the rest of the vocabulary is recognised and ignored).
enum AtCode : uint8_t {
  kAtError = 4,
  kAtRing = 6,
  kAtMicrophoneGainCommand = 28,
  kAtMicrophoneGainResult = 29,
  kAtSpeakerGainCommand = 30,
  kAtSpeakerGainResult = 31,
  kAtKeypad = 36,
};

/// One extracted line and what it was recognised as.
struct AtLine {
  bool line_found = false;
  bool recognised = false;
  uint8_t code = 0;  // the vocabulary code when recognised, else 0
  /// The parameter's length in the line; only its first kAtParameterSize bytes are kept.
  uint16_t parameter_length = 0;
  std::array<uint8_t, kAtParameterSize> parameter{};
  uint8_t value = 0;  // the gain of codes 28 to 31
  /// The line with its final carriage return.
  std::array<uint8_t, kAtReceiveBufferSize> line{};
  uint16_t line_length = 0;

  std::span<const uint8_t> Line() const { return std::span(line).first(line_length); }
  std::span<const uint8_t> Parameter() const {
    return std::span(parameter).first(parameter_length < kAtParameterSize ? parameter_length
                                                                          : kAtParameterSize);
  }
};

/// Takes the next complete line out of `buffer` and recognises it. Command mode: the line runs up
/// to and including the first carriage return. Result mode: it starts after the first CR LF and
/// ends with the carriage return of the next CR LF, whose line feed is consumed too. Without a
/// complete line the buffer is left as it was and `line_found` is false.
AtLine ParseAtLine(AtReceiveBuffer& buffer, AtMode mode);

/// Recognises one line (normally ending in its carriage return) into `result`'s code, parameter and
/// value; `result.line` is left alone.
void RecogniseAtLine(std::span<const uint8_t> line, AtLine& result);

}  // namespace tarvo::smart
