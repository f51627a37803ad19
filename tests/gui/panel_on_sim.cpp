#include "tests/gui/panel_on_sim.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTest>
#include <QToolButton>

#include "sim/scenario/scenario.h"
#include "smart/module/spp_transfer.h"

namespace tarvo::smart::testing {
namespace {

std::string Scenario(const std::string& sink_file) {
  return R"({ "module": { "name": "Panel Sim", "address": "00:11:22:33:44:55", "pin": "0000",
      "firmware": "0212", "ports_to_open": 15, "timing": { "inquiry_ms": 800 } },
    "devices": [
      { "address": "00:1A:7D:DA:71:13", "name": "Serial Partner", "class_of_device": "0x001F00",
        "found_after_ms": 100, "services": [
          { "uuid": "0x1101", "channel": 1, "name": "Serial Port",
            "behaviour": { "type": "sink", "file": ")" +
         sink_file + R"(" } } ] },
      { "address": "00:0B:CE:05:66:A1", "name": "Data Source", "class_of_device": "0x000104",
        "found_after_ms": 200, "services": [
          { "uuid": "0x1101", "channel": 1, "name": "Serial Port",
            "behaviour": { "type": "source", "pattern": )" +
         std::to_string(kSourceBytes) + R"(, "start_ms": 300, "chunk": 200 } } ] },
      { "address": "00:0E:07:A4:33:90", "name": "Phone", "class_of_device": "0x5A0204",
        "found_after_ms": 300, "services": [
          { "uuid": "0x1112", "channel": 2, "name": "Voice Gateway",
            "behaviour": { "type": "at-remote" } } ] }
    ] })";
}

}  // namespace

PanelOnSim::PanelOnSim() {
  registry = sim::DefaultBehaviours();
  registry.Add("at-remote",
               [this](const nlohmann::json&) { return std::make_unique<AtRemote>(phone); });
  sim = std::make_unique<SimOnLine>(
      line.module(), sim::ParseScenario(Scenario(SinkFile()), "panel test", registry), clock,
      registry);
  sim->module().PowerOn();
  controller.SetLineOpener([this] { return Borrow(line.host()); });
  controller.SetAudioOperations(&audio);
  dialog.show();
}

PanelOnSim::~PanelOnSim() {
  if (app.ModulePort.IsOpen()) app.Disconnect();
}

bool PanelOnSim::RunUntil(const std::function<bool()>& done, int ms) {
  for (int i = 0; i < ms; ++i) {
    if (done()) return true;
    clock.Advance(platform::Millis{1});
  }
  return done();
}

void PanelOnSim::Click(const char* button) {
  auto* pressed = dialog.findChild<QAbstractButton*>(QString::fromLatin1(button));
  if (pressed == nullptr) {
    QFAIL(qPrintable(QStringLiteral("no button ") + QString::fromLatin1(button)));
  }
  QTest::mouseClick(pressed, Qt::LeftButton);
}

bool PanelOnSim::Lit(const char* led) {
  auto* button = Find<QToolButton>(led);
  return button != nullptr && button->isEnabled();
}

bool PanelOnSim::Connect() {
  Click("connect");
  return RunUntil([this] {
    return app.firmware_version != 0 && !controller.AwaitingRestart() && app.CurrentOperation == 0;
  });
}

bool PanelOnSim::InquiryWithNames() {
  Click("inquiry");
  if (!RunUntil([this] { return app.CurrentOperation == 0; })) return false;
  Click("getNames");
  return RunUntil([this] { return app.CurrentOperation == 0; });
}

bool PanelOnSim::OpenSppLink(int device) {
  Find<QComboBox>("device")->setCurrentIndex(device);
  Click("sppConnect");
  return RunUntil([this] { return app.port_open[1] && app.spp_state == kSppIdle; });
}

}  // namespace tarvo::smart::testing

namespace tarvo::smart::testing {

bool PanelOnSim::CloseSppLink() {
  Click("sppConnect");
  return RunUntil([this] { return !app.port_open[1]; });
}

}  // namespace tarvo::smart::testing
