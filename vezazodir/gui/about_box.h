#pragma once
// TAboutBox: the modal about box with the program's version in `Label_Version`.

#include <QDialog>

class QLabel;

namespace tarvo::vezazodir {

class TAboutBox final : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* parent = nullptr);

  void SetVersionText(const QString& version);
  QString versionText() const;

 private:
  QLabel* version_;
};

}  // namespace tarvo::vezazodir
