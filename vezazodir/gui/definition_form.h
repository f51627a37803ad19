#pragma once
// TDefinitionForm: the window that lists a loaded definition set ("Show &Command Definitions",
// "Show &Event Definitions"). The text and the caption come from the core's listing; the window
// only places itself on the screen and shows it.

#include <QDialog>

#include "platform/user_dialogs.h"
#include "vezazodir/defs/definition_set.h"

class QPlainTextEdit;

namespace tarvo::vezazodir {

class TDefinitionForm final : public QDialog {
  Q_OBJECT

 public:
  /// Builds the listing now (a structure without members is reported through `dialogs` here).
  TDefinitionForm(const DefinitionSet& set, platform::UserDialogs& dialogs,
                  QWidget* parent = nullptr);

  QString text() const;

  /// Lists `set` in a new modal window, destroyed when the user closes it.
  static void ShowModal(const DefinitionSet& set, platform::UserDialogs& dialogs, QWidget* parent);

 private:
  QPlainTextEdit* text_;
};

}  // namespace tarvo::vezazodir
