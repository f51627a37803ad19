#pragma once
// TGenericSdpForm: a profile page of the service record builder. It is built from the profile's
// table (caption, service name, its own boxes and radio choice) on the "Security Setting" and
// "Profile Settings" groups every page has. Its controls write straight into the core's SdpPage,
// so the settings survive going back to the first page; "&Create" hands the built frame on.

#include <QDialog>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/user_dialogs.h"
#include "vezazodir/sdp/sdp_page.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tarvo::vezazodir {

/// Where a built frame goes: the packet editor's LoadPacketIntoEditor.
using LoadPacketFunction = std::function<void(std::span<const uint8_t> frame)>;

class TGenericSdpForm final : public QDialog {
  Q_OBJECT

 public:
  TGenericSdpForm(SdpPage& page, platform::UserDialogs& dialogs, LoadPacketFunction load,
                  QWidget* parent = nullptr);

  SdpPage& page() const { return page_; }
  QCheckBox& securityBox(std::size_t index) const { return *security_.at(index); }
  QCheckBox& optionBox(std::size_t index) const { return *options_.at(index); }
  std::size_t optionCount() const { return options_.size(); }
  /// The radio choice's first button (null when the page has none).
  QRadioButton* radioFirst() const { return radio_first_; }
  QComboBox& portBox() const { return *port_; }
  QLineEdit& nameBox() const { return *name_; }
  QPushButton& createButton() const { return *create_; }
  QPushButton& backButton() const { return *back_; }
  QPushButton& closeButton() const { return *close_; }

  /// "&Create".
  void Create();

 signals:
  /// "< &Back" or Escape: the page has closed and the first page is to be shown again.
  void backRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Back();

  SdpPage& page_;
  platform::UserDialogs& dialogs_;
  LoadPacketFunction load_;
  std::vector<QCheckBox*> security_;
  std::vector<QCheckBox*> options_;
  QRadioButton* radio_first_ = nullptr;
  QComboBox* port_;
  QLineEdit* name_;
  QPushButton* create_;
  QPushButton* back_;
  QPushButton* close_;
};

}  // namespace tarvo::vezazodir
