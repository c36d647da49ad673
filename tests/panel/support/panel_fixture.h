#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/device/opcodes.h"
#include "core/base/ini_file.h"
#include "core/net/panel_check.h"
#include "panel/app/panel_release_check.h"
#include "panel/bus/card_bus_service.h"
#include "panel/card/panel_card.h"
#include "panel/window/panel_window.h"
#include "panel/support/socket_card.h"
#include "support/hid_card_socket.h"

namespace t6::test {

// Every line the panel traces, from whichever thread.
class TraceLines final : public TraceSink {
 public:
  void WriteLine(std::string_view line) override {
    std::function<void(std::string_view)> watch;
    {
      std::lock_guard lock(mutex_);
      lines_.emplace_back(line);
      watch = watch_;
    }
    if (watch) watch(line);
  }
  // Runs `watch` with each line after it is kept, on the thread that writes it.
  void Watch(std::function<void(std::string_view)> watch) {
    std::lock_guard lock(mutex_);
    watch_ = std::move(watch);
  }
  std::vector<std::string> Lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  int Count(std::string_view line) {
    int count = 0;
    for (const std::string& seen : Lines()) count += seen == line ? 1 : 0;
    return count;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
  std::function<void(std::string_view)> watch_;
};

// Runs the window's event loop until `holds` or the hang limit; true when it held.
inline bool WaitUntil(const std::function<bool()>& holds, int limitMs = kHangLimitMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!holds()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QTest::qWait(5);
  }
  return true;
}

// GetPara goes to the card only once its link is up.
inline bool CardAskedForSettings(SocketCard& card) {
  return card.With([](sim::VirtualCard& c) {
    for (const auto& command : c.EaCommands()) {
      if (!command.empty() && command[0] == opcode::kGetPara) return true;
    }
    return false;
  });
}

// What the program gives the card's owner, its window and the panel's release check.
struct PanelSetup {
  panel::CardSettings card;
  panel::PanelSettings window;
  panel::ReleaseCheckSettings release;
};

// The panel's window against a virtual card at a socket in a folder of its own, with a version
// service that is not there.
class PanelTest : public ::testing::Test {
 protected:
  void StartPanel(sim::CardConfig config = {}) {
    card = std::make_unique<SocketCard>(folder.Path() + "/card", std::move(config));
    MakeWindow(Settings(card->Address()));
    dialog->Start();
    dialog->show();
  }

  // The window as the program makes it: a view of a card of its own, with the panel's release
  // check over it.
  void MakeWindow(PanelSetup setup) {
    MakeCard(std::move(setup.card));
    dialog = std::make_unique<panel::PanelWindow>(*panelCard, std::move(setup.window));
    releaseCheck = std::make_unique<panel::PanelReleaseCheck>(std::move(setup.release), dialog.get());
    releaseCheck->Start();
  }

  // The card's owner as the program makes it, before any view: it opens the card at once, with
  // `openCard`, once the one before has let it go.
  void MakeCard(panel::CardSettings settings) {
    releaseCheck.reset();
    dialog.reset();
    panelCard.reset();
    servedAddress = settings.deviceAddress;
    panelCard = std::make_unique<panel::PanelCard>(std::move(settings), openCard);
    panelCard->Start();
  }

  // The same card served on `connection`, as the program serves it.
  std::unique_ptr<panel::bus::CardBusService> ServeCard(QDBusConnection connection, QString& error) {
    return panel::bus::CardBusService::Start(std::move(connection), *panelCard, servedAddress, trace, error);
  }

  const CardState& State() const { return panelCard->State(); }

  // An idle card sleeps: none of the timers it runs on the loop is armed.
  bool CardTimersActive() const {
    const auto timers = panelCard->Loop().findChildren<QTimer*>();
    return std::any_of(timers.begin(), timers.end(), [](const QTimer* timer) { return timer->isActive(); });
  }

  PanelSetup Settings(const std::string& deviceAddress) {
    ::chmod(folder.Path().c_str(), 0700);
    PanelSetup setup;
    setup.card.deviceAddress = deviceAddress;
    setup.card.serviceUrl = setup.release.serviceUrl = serviceUrl;
    setup.card.dnsOverHttpsUrl = setup.release.dnsOverHttpsUrl = dnsOverHttpsUrl;
    setup.card.trace = setup.window.trace = setup.release.trace = &trace;
    setup.window.trayAvailable = trayAvailable;
    setup.release.settingsPath = folder.Path() + "/VentraPanel.ini";
    // Today's check is done already: these tests are not about it.
    if (skipPanelCheck) WriteIniValue(setup.release.settingsPath, "Setting", "last_date", GetTodayText());
    return setup;
  }

  bool WaitForRecords() {
    return WaitUntil([this] { return Control("mode.0")->isEnabled(); });
  }

  // The window's controls by name: a field's by its card name ("micVol"), its value's label with
  // ".value", a radio of it with ".N" (and the presets' "preset.N"); the others by what they are
  // ("status", "upgrade").
  QWidget* Control(const QString& name) const {
    QWidget* control = dialog->findChild<QWidget*>(name);
    EXPECT_NE(control, nullptr) << name.toStdString();
    return control;
  }
  QSlider* Slider(const QString& name) const { return static_cast<QSlider*>(Control(name)); }
  QAbstractButton* Button(const QString& name) const { return static_cast<QAbstractButton*>(Control(name)); }
  QString Text(const QString& name) const { return static_cast<QLabel*>(Control(name))->text(); }

  // The controls that need a card: every named slider and button of the window but the upgrade.
  std::vector<QWidget*> DeviceControls() const {
    std::vector<QWidget*> controls;
    for (QSlider* slider : dialog->findChildren<QSlider*>()) controls.push_back(slider);
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
      if (!button->objectName().isEmpty() && button->objectName() != QStringLiteral("upgrade")) controls.push_back(button);
    }
    return controls;
  }

  // The field a control stands for, by the name it carries; null for none (the presets, the mix).
  static const FieldInfo* FieldOf(const QWidget& control) {
    return DefaultTable().Find(control.objectName().section(u'.', 0, 0).toStdString());
  }
  // Off while the switch it follows is off (the keys, the noise ranges).
  static bool FollowsASwitch(const QWidget& control) {
    const FieldInfo* field = FieldOf(control);
    return field != nullptr && !field->enabledBy.empty();
  }

  // The card's EA commands with this opcode, each without it.
  std::vector<std::vector<std::uint8_t>> Commands(std::uint8_t opcode) {
    return card->With([opcode](sim::VirtualCard& c) {
      std::vector<std::vector<std::uint8_t>> found;
      for (const auto& command : c.EaCommands()) {
        if (!command.empty() && command[0] == opcode) found.emplace_back(command.begin() + 1, command.end());
      }
      return found;
    });
  }

  TempFolder folder;
  TraceLines trace;
  std::string serviceUrl = "http://127.0.0.1:1/admin/appios";
  bool skipPanelCheck = true;
  std::string dnsOverHttpsUrl;
  bool trayAvailable = true;
  CardOpener openCard = OpenCardAt;
  std::unique_ptr<SocketCard> card;
  std::unique_ptr<panel::PanelCard> panelCard;
  std::string servedAddress;
  std::unique_ptr<panel::PanelWindow> dialog;
  std::unique_ptr<panel::PanelReleaseCheck> releaseCheck;
};

}  // namespace t6::test
