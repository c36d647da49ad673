#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace t6::panel {
class Ct6panelDlg;
}

namespace t6::panel::bus {

class CardBusRequests;

// The window's card served on a bus: the object and its interface registered, the well-known name
// taken, and every change of a property told with PropertiesChanged, so that a listener needs no
// polling. Lives on the window's thread, shorter than the window.
class CardBusService final : public QObject {
  Q_OBJECT

 public:
  // Null, with `error` saying why, when the bus does not answer or the name has an owner already;
  // the panel then runs without the service.
  static std::unique_ptr<CardBusService> Start(QDBusConnection connection, Ct6panelDlg& dialog, QString& error);
  ~CardBusService() override;

  QVariantMap Properties() const;
  CardBusRequests& Requests() { return *requests_; }

 private:
  CardBusService(QDBusConnection connection, Ct6panelDlg& dialog);
  void OnCardStateChanged();
  void Tick();
  void PublishChanges();

  QDBusConnection connection_;
  Ct6panelDlg& dialog_;
  CardBusRequests* requests_ = nullptr;
  QVariantMap published_;
  bool tickQueued_ = false;
  bool registered_ = false;
};

}  // namespace t6::panel::bus
