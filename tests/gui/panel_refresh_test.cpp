// What the panel dialog shows after the module's answers, with the simulator's model on the fake
// clock: button captions, the five LEDs, the device combo's lines, the ACL count in hex, the
// headset LED blinking while the gateway rings, and pairing mode ending when the gateway has
// connected.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "proto/frame.h"
#include "sim/model/link_ops.h"
#include "tests/gui/panel_on_sim.h"

namespace tarvo::smart {

using testing::PanelOnSim;

namespace {

/// What a widget shows, as one text: a button its caption, an LED "lit" or "dark", a check box
/// "ticked" or "clear", a combo box its lines joined by " | ".
QString Shown(PanelOnSim& panel, const char* name) {
  QWidget* widget = panel.dialog.findChild<QWidget*>(QString::fromLatin1(name));
  if (auto* led = qobject_cast<QToolButton*>(widget)) {
    return led->isEnabled() ? QStringLiteral("lit") : QStringLiteral("dark");
  }
  if (auto* box = qobject_cast<QCheckBox*>(widget)) {
    return box->isChecked() ? QStringLiteral("ticked") : QStringLiteral("clear");
  }
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text().remove('&');
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    if (combo->objectName() != QStringLiteral("device")) return combo->currentText();
    QStringList lines;
    for (int i = 0; i < combo->count(); ++i) lines << combo->itemText(i);
    return lines.join(QStringLiteral(" | ")) + QStringLiteral(" @") +
           QString::number(combo->currentIndex());
  }
  return QStringLiteral("<no %1>").arg(QLatin1String(name));
}

/// The module reports an ACL link that came up.
void AclEstablished(PanelOnSim& panel, uint8_t last_address_byte) {
  const std::vector<uint8_t> payload{last_address_byte, 1, 2, 3, 4, 5, 0x00};
  const auto frame = proto::MakeFrame(proto::PacketType::kIndication,
                                      +proto::Opcode::GAP_ACL_ESTABLISHED, payload);
  panel.line.module().Write(frame.data(), frame.size());
}

bool PhoneCallsTheHeadsetPort(PanelOnSim& panel) {
  const std::string refused = sim::StartIncomingLink(panel.sim->module().context(), testing::kPhone,
                                                     4, testing::kPhoneGatewayChannel);
  if (!refused.empty()) qWarning("%s", refused.c_str());
  return refused.empty() && panel.RunUntil([&] { return panel.app.hs_state == 20; });
}

struct Expect {
  const char* widget;
  const char* shown;
};

struct RefreshRow {
  const char* name;
  std::function<bool(PanelOnSim&)> act;  // after "Connect"; false: the steps did not finish
  std::vector<Expect> expected;
};

const char* const kDevices =
    "00:1a:7d:da:71:13, 001f00, Serial Partner | 00:0b:ce:05:66:a1, 000104, Data Source | "
    "00:0e:07:a4:33:90, 5a0204, Phone @0";

std::vector<RefreshRow> RefreshRows() {
  return {
      {"connected",
       [](PanelOnSim&) { return true; },
       {{"connect", "Disconnect"},
        {"sppConnect", "Connect"},
        {"name", "Panel Sim"},
        {"address", "00:11:22:33:44:55"},
        {"pin", "0000"},
        {"scanMode", "Both"},
        {"SPPLED", "dark"},
        {"DUNLED", "dark"},
        {"HSAGLED", "dark"},
        {"HSLED", "dark"},
        {"ACLLED", "dark"}}},
      {"inquiry-fills-the-devices-then-names",
       [](PanelOnSim& p) {
         p.Click("inquiry");
         return p.RunUntil([&] { return p.app.CurrentOperation == 0; });
       },
       {{"device",
         "00:1a:7d:da:71:13, 001f00,  | 00:0b:ce:05:66:a1, 000104,  | 00:0e:07:a4:33:90, 5a0204,  "
         "@0"}}},
      {"names-complete-the-lines",
       [](PanelOnSim& p) { return p.InquiryWithNames(); },
       {{"device", kDevices}}},
      {"spp-link-up",
       [](PanelOnSim& p) { return p.InquiryWithNames() && p.OpenSppLink(testing::kSinkDevice); },
       {{"sppConnect", "Disconnect"},
        {"SPPLED", "lit"},
        {"aclCount", "01"},
        {"ACLLED", "lit"},
        {"DUNLED", "dark"},
        {"HSAGLED", "dark"},
        {"HSLED", "dark"}}},
      {"spp-link-released",
       [](PanelOnSim& p) {
         return p.InquiryWithNames() && p.OpenSppLink(testing::kSinkDevice) && p.CloseSppLink() &&
                p.RunUntil([&] { return p.app.acl_count == 0; });
       },
       {{"sppConnect", "Connect"}, {"SPPLED", "dark"}, {"aclCount", "00"}, {"ACLLED", "dark"}}},
      {"acl-count-in-hex",
       [](PanelOnSim& p) {
         for (uint8_t i = 0; i < 11; ++i) AclEstablished(p, i);
         return p.RunUntil([&] { return p.app.acl_count == 11; });
       },
       {{"aclCount", "0b"}, {"ACLLED", "lit"}}},
      {"headset-link-lights-hsled",
       [](PanelOnSim& p) { return p.InquiryWithNames() && PhoneCallsTheHeadsetPort(p); },
       {{"HSLED", "lit"}, {"SPPLED", "dark"}, {"aclCount", "01"}}},
      {"pairing-mode-ends-when-the-gateway-connected",
       [](PanelOnSim& p) {
         p.Click("pairingMode");
         if (Shown(p, "pairingMode") != QStringLiteral("ticked") ||
             Shown(p, "scanMode") != QStringLiteral("Both (Interlaced)")) {
           return false;
         }
         return p.InquiryWithNames() && PhoneCallsTheHeadsetPort(p) &&
                p.RunUntil([&] { return Shown(p, "pairingMode") == QStringLiteral("clear"); });
       },
       {{"pairingMode", "clear"}, {"scanMode", "Connectable (Interlaced)"}, {"HSLED", "lit"}}},
  };
}

}  // namespace

class PanelRefreshTest : public QObject {
  Q_OBJECT

 private slots:
  void dialogShowsTheModulesState() {
    for (const RefreshRow& row : RefreshRows()) {
      PanelOnSim panel;
      QVERIFY2(panel.Connect(), row.name);
      QVERIFY2(row.act(panel), row.name);
      panel.Run(2);
      for (const Expect& expect : row.expected) {
        const QString shown = Shown(panel, expect.widget);
        QVERIFY2(shown == QString::fromUtf8(expect.shown),
                 qPrintable(QStringLiteral("%1: %2 shows \"%3\", expected \"%4\"")
                                .arg(QLatin1String(row.name), QLatin1String(expect.widget), shown,
                                     QString::fromUtf8(expect.shown))));
      }
    }
  }

  void headsetLedBlinksEvery500MsWhileTheGatewayRings() {
    PanelOnSim panel;
    QVERIFY(panel.Connect());
    QVERIFY(panel.InquiryWithNames());
    QVERIFY(PhoneCallsTheHeadsetPort(panel));
    QVERIFY(panel.Lit("HSLED"));
    const std::string ring = "\r\nRING\r\n";
    QVERIFY(panel.phone.link != nullptr);
    panel.phone.link->SendToHost(
        std::span(reinterpret_cast<const uint8_t*>(ring.data()), ring.size()));
    QVERIFY(panel.RunUntil([&] { return panel.app.hs_state == 21; }));

    // Each change comes once more than 500 ms have passed since the one before.
    QVERIFY(panel.RunUntil([&] { return !panel.Lit("HSLED"); }, 600));
    for (int toggle = 0; toggle < 4; ++toggle) {
      const bool lit = panel.Lit("HSLED");
      panel.Run(500);
      QVERIFY2(panel.Lit("HSLED") == lit, "changed within 500 ms");
      panel.Run(1);
      QVERIFY2(panel.Lit("HSLED") != lit, "no change 501 ms after the last one");
    }

    // "Hook on/off" answers: the LED stays lit with the link.
    panel.Click("hook");
    panel.Run(1200);
    QVERIFY(panel.Lit("HSLED"));
    QVERIFY(std::find(panel.phone.received.begin(), panel.phone.received.end(),
                      std::string("AT+CKPD=200\r")) != panel.phone.received.end());
  }
};

}  // namespace tarvo::smart

QTEST_MAIN(tarvo::smart::PanelRefreshTest)
#include "panel_refresh_test.moc"
