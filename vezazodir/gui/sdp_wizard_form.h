#pragma once
// TCreateSdpRecordForm: the first page of the service record builder ("Create SDP Record"): the
// explanation and the profile choice. "&Next >" closes it and shows the chosen profile's page;
// each page is made the first time it is needed and kept, with its settings, for the next visit.
// All pages stay on top of the main window without blocking it.

#include <QDialog>
#include <array>

#include "platform/user_dialogs.h"
#include "vezazodir/gui/sdp_page_form.h"
#include "vezazodir/sdp/sdp_wizard.h"

class QPushButton;
class QRadioButton;

namespace tarvo::vezazodir {

class TCreateSdpRecordForm final : public QDialog {
  Q_OBJECT

 public:
  /// `parent` is the main window, over which every page stays.
  TCreateSdpRecordForm(platform::UserDialogs& dialogs, LoadPacketFunction load,
                       QWidget* parent = nullptr);

  SdpWizard& wizard() { return wizard_; }
  QRadioButton& entryButton(std::size_t index) const { return *entries_.at(index); }
  QPushButton& nextButton() const { return *next_; }
  QPushButton& cancelButton() const { return *cancel_; }
  /// The page of `profile`, once it has been opened (null before).
  TGenericSdpForm* pageForm(SdpProfile profile) const;

  /// "&Next >".
  void Next();

 private:
  SdpWizard wizard_;
  platform::UserDialogs& dialogs_;
  LoadPacketFunction load_;
  std::vector<QRadioButton*> entries_;
  std::array<TGenericSdpForm*, kSdpProfileCount> pages_{};
  QPushButton* next_;
  QPushButton* cancel_;
};

}  // namespace tarvo::vezazodir
