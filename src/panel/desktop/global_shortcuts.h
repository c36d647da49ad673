#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include "core/base/trace_sink.h"
#include "core/card/quick_actions.h"
#include "panel/card/panel_card.h"

namespace t6::panel {

// The quick actions on keys the user chooses in the desktop, through its GlobalShortcuts portal:
// a session, the actions bound to it, and each activation carried out on the card. The panel
// offers keys but never grabs any itself. Where the portal or its interface is missing, refuses
// or fails, one trace line says so and nothing else happens; the desktop's own shortcut settings
// can still run t6ctl for the same actions.
class GlobalShortcuts final : public QObject {
  Q_OBJECT

 public:
  GlobalShortcuts(QDBusConnection bus, PanelCard& card, TraceSink& trace, QObject* parent = nullptr);
  // Closes the session, so that the desktop stops sending its activations.
  ~GlobalShortcuts() override;
  GlobalShortcuts(const GlobalShortcuts&) = delete;
  GlobalShortcuts& operator=(const GlobalShortcuts&) = delete;

  // Asks the portal; everything after comes from the bus as the window's loop runs.
  void Start();
  // The shortcuts are bound and their activations are taken.
  bool Bound() const { return bound_; }

 private Q_SLOTS:
  void OnSessionResponse(uint response, const QVariantMap& results);
  void OnBindResponse(uint response, const QVariantMap& results);
  void OnActivated(const QDBusObjectPath& session, const QString& id, qulonglong timestamp, const QVariantMap& options);

 private:
  void CreateSession();
  void Bind();
  // Sends `call`, which the portal answers through `slot`.
  void Ask(const QDBusMessage& call, const char* slot);
  // Waits for the Response of the request the next call makes with `token`.
  void AwaitResponse(const QString& token, const char* slot);
  void StopAwaiting(const char* slot);
  // The request path the portal answered at, when it is not the one foreseen (older portals).
  void Follow(const QDBusObjectPath& answered, const char* slot);
  void GiveUp(const QString& why);

  QDBusConnection bus_;
  TraceSink& trace_;
  QuickActions actions_;
  QString request_;  // the request whose Response is awaited
  QString session_;
  bool bound_ = false;
  bool gaveUp_ = false;
};

}  // namespace t6::panel
