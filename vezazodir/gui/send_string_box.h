#pragma once
// SendStringBox: the "Send string" group of the main window: the four buttons above the packet
// editor grid. The buttons call the core; Send's enabled state follows the core's editor.

#include <QGroupBox>

#include "vezazodir/main/command_directory.h"
#include "vezazodir/main/packet_editor.h"

class QPushButton;

namespace tarvo::vezazodir {

class DeferredMessages;
class PacketEditorGrid;

class SendStringBox final : public QGroupBox {
  Q_OBJECT

 public:
  /// `messages`: the dialogs the core shows its messages through (the grid defers some).
  SendStringBox(PacketEditor& editor, CommandDirectory& directory, DeferredMessages& messages,
                QWidget* parent = nullptr);
  ~SendStringBox() override;

  PacketEditorGrid& grid() const { return *grid_; }
  QPushButton& sendButton() const { return *send_; }

 private:
  PacketEditor& editor_;
  PacketEditorGrid* grid_;
  QPushButton* send_;
};

}  // namespace tarvo::vezazodir
