#pragma once
// What a remote device does on a serial port link. The model opens a link, hands the behaviour a
// RemoteLink (its end of the link) and passes it every byte the host sends; the behaviour answers
// through the RemoteLink. Echo, file sink and file source live beside this header; a headset, an
// audio gateway, a dial-up client or a modem are further behaviours of the same shape, registered
// in the BehaviourRegistry without a change to the model.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "proto/bd_address.h"

namespace tarvo::sim {

/// The remote device's end of one open serial port link.
class RemoteLink {
 public:
  virtual ~RemoteLink() = default;
  virtual uint8_t local_port() const = 0;
  virtual uint8_t remote_channel() const = 0;
  virtual const proto::BdAddress& peer() const = 0;
  virtual platform::Millis Now() const = 0;
  /// The host has the link in transparent mode: data travel raw and get no confirm.
  virtual bool transparent() const = 0;

  /// Bytes from the remote device to the host: SPP_INCOMING_DATA, or raw in transparent mode.
  virtual void SendToHost(std::span<const uint8_t> bytes) = 0;
  /// Runs `action` later, unless the link has closed by then.
  virtual void After(platform::Millis delay, std::function<void()> action) = 0;
  /// The remote device closes the link.
  virtual void Release() = 0;
  /// The remote device opens or closes the audio (SCO) link to the module.
  virtual void OpenAudio() = 0;
  virtual void CloseAudio() = 0;
};

class RemoteBehaviour {
 public:
  virtual ~RemoteBehaviour() = default;
  virtual void OnOpened(RemoteLink& link) { (void)link; }
  /// Data from the host. Returns the status of the SPP_SEND_DATA confirm (0, or 0x1E when the
  /// device did not take the data); in transparent mode the status is not used.
  virtual uint8_t OnData(RemoteLink& link, std::span<const uint8_t> bytes) = 0;
  /// The audio link to this device opened or closed.
  virtual void OnAudio(RemoteLink& link, bool open) {
    (void)link;
    (void)open;
  }
  /// A command from velda-sim's stdin for this device ("remote PORT WORDS..."): the device
  /// presses a button, rings, changes a gain, records to a file. Returns "" when done, else why
  /// not.
  virtual std::string OnCommand(RemoteLink& link, const std::vector<std::string>& words) {
    (void)link;
    (void)words;
    return "this device takes no commands";
  }
  /// The link is gone; the RemoteLink must not be used any more.
  virtual void OnClosed() {}
  /// One line for the simulator's state listing.
  virtual std::string Describe() const = 0;
};

}  // namespace tarvo::sim
