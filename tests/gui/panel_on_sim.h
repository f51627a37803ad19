#pragma once
// The panel dialog on the real controller and core, with the simulator's module model on the other
// end of an in-memory cable and a fake clock: tests press the dialog's buttons, step the clock and
// read what the widgets show.
//
// The scenario: the module opens the panel's four service ports at start; a serial partner whose
// sink keeps what it gets in a file, a source that starts sending once its link is open, and a
// phone with a voice gateway played by a scripted AT peer.

#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

#include "platform/fakes/fake_clock.h"
#include "platform/fakes/fake_user_dialogs.h"
#include "platform/memory_line.h"
#include "sim/remotes/behaviour_registry.h"
#include "smart/gui/panel_dialog.h"
#include "smart/module/panel_app.h"
#include "smart/ui/panel_audio_operations.h"
#include "smart/ui/panel_controller.h"
#include "tests/smart/audio_fixture.h"
#include "tests/smart/panel_fixture.h"

class QAbstractButton;
class QPushButton;
class QToolButton;

namespace tarvo::smart::testing {

// The scenario's devices, in the order the inquiry finds them.
inline constexpr int kSinkDevice = 0;
inline constexpr int kSourceDevice = 1;
inline constexpr int kPhoneDevice = 2;
inline constexpr proto::BdAddress kPhone{0x90, 0x33, 0xA4, 0x07, 0x0E, 0x00};
inline constexpr uint8_t kPhoneGatewayChannel = 2;
/// What the source sends once its link is open.
inline constexpr std::size_t kSourceBytes = 1000;

class PanelOnSim {
 public:
  PanelOnSim();
  ~PanelOnSim();

  /// Steps the clock 1 ms at a time until `done` or `ms` passed.
  bool RunUntil(const std::function<bool()>& done, int ms = 30000);
  void Run(int ms) {
    RunUntil([] { return false; }, ms);
  }

  /// "Connect", then waits until the module announced its version after the panel's reset.
  bool Connect();
  /// "Inquiry" and "Get Names", each to its end.
  bool InquiryWithNames();
  /// Picks `device` in the combo and presses the SPP "Connect"; waits for the link.
  bool OpenSppLink(int device);
  /// The SPP "Disconnect"; waits until the link is gone (the sink has closed its file then).
  bool CloseSppLink();

  /// A widget of the dialog by object name (buttons, edits, combos) or LED caption.
  template <typename Widget>
  Widget* Find(const char* name) {
    return dialog.findChild<Widget*>(QString::fromLatin1(name));
  }
  void Click(const char* button);
  bool Lit(const char* led);
  /// The file the sink writes what it receives to.
  std::string SinkFile() const { return dir_.filePath(QStringLiteral("sink.bin")).toStdString(); }
  std::string TempFile(const char* name) const {
    return dir_.filePath(QString::fromLatin1(name)).toStdString();
  }

  QTemporaryDir dir_;
  platform::FakeClock clock;
  platform::FakeUserDialogs dialogs;
  platform::MemoryLine line;
  AtRemoteScript phone;
  sim::BehaviourRegistry registry;
  std::unique_ptr<SimOnLine> sim;
  PanelApp app{clock, clock, dialogs};
  PanelController controller{app, clock};
  PanelAudioOperations audio{app};
  PanelDialog dialog{controller};
};

}  // namespace tarvo::smart::testing
