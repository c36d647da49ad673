#pragma once

#include <QObject>
#include <QString>

namespace t6::panel {

// logind's word that the machine is about to sleep and that it woke (Manager.PrepareForSleep on
// the system bus). Without a system bus or logind it never speaks, and says nothing of that:
// sleep and resume then go by as they did before it was there.
class SleepWatch final : public QObject {
  Q_OBJECT

 public:
  explicit SleepWatch(QObject* parent = nullptr);
  ~SleepWatch() override;

  // Listens from now on; call once.
  void Start();

 Q_SIGNALS:
  // true: the machine is about to sleep; false: it woke, or its sleep failed.
  void preparing(bool sleeping);

 private:
  const QString connectionName_;  // a connection of its own, which no other part closes
  bool opened_ = false;
};

}  // namespace t6::panel
