#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLineEdit;
class QListWidget;

namespace t6::panel {

// Every profile of the folder in a list that a few letters narrow down, for a folder that holds
// more than a menu can show; `chosen` is emitted with the profile picked (Enter or a double click).
class ProfilePicker final : public QDialog {
  Q_OBJECT

 public:
  ProfilePicker(const std::vector<std::string>& names, QWidget* parent);

 Q_SIGNALS:
  void chosen(const std::string& name);

 private:
  void Narrow(const QString& text);

  QLineEdit* search_;
  QListWidget* list_;
};

}  // namespace t6::panel
