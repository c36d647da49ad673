#include "panel/app/panel_app.h"

#include <QApplication>
#include <QDBusConnection>
#include <QFontDatabase>
#include <QMessageBox>
#include <QSystemTrayIcon>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/base/visible_text.h"
#include "core/hid/device_address.h"
#include "core/net/http_client.h"
#include "core/net/panel_check.h"
#include "core/net/version_service.h"
#include "panel/card/panel_card.h"
#include "panel/window/panel_window.h"
#include "panel/app/instance_lock.h"
#include "panel/app/language.h"
#include "panel/app/panel_release_check.h"
#include "panel/app/single_instance.h"
#include "panel/app/bus_activation.h"
#include "panel/app/offscreen_messages.h"
#include "panel/bus/card_bus_service.h"
#include "panel/desktop/battery_notifier.h"
#include "panel/app/hidden_start.h"
#include "panel/desktop/global_shortcuts.h"
#include "panel/remote/remote_switch.h"

namespace t6::panel {

namespace {

constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: t6panel [--device ADDRESS] [--hidden] [Qt options]\n"
    "  --device ADDRESS  the card to use: /dev/hidrawN, or unix:PATH for a virtual card;\n"
    "                    without it the card is searched among the hidraw devices\n"
    "  --hidden          starts with the window hidden behind its tray icon, as at login;\n"
    "                    shown all the same when the desktop has no tray\n"
    "  -h, --help        this text\n"
    "  --version         the program's version\n"
    "Qt's standard options are taken as well: -style NAME, -platform NAME, -reverse, ...\n"
    "environment: T6_VERSION_SERVICE_URL overrides the version service\n";

struct Arguments {
  bool ok = true;
  std::string device;
  bool hidden = false;
  std::string error;
};

// Help and the version need no window: they are answered before Qt starts, which would want a
// display.
std::optional<int> AnswerHelpOrVersion(int argc, char** argv) {
  const std::span<char*> words(argv + 1, static_cast<std::size_t>(std::max(argc - 1, 0)));
  const auto asked = [&words](std::initializer_list<std::string_view> names) {
    return std::ranges::any_of(words, [&names](const char* word) { return std::ranges::find(names, word) != names.end(); });
  };
  if (asked({"-h", "--help"})) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (asked({"--version"})) {
    std::printf("t6panel %s\n", T6_PROGRAM_VERSION);
    return 0;
  }
  return std::nullopt;
}

// What is left once Qt has taken its own arguments.
Arguments ParseArguments(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--device" && i + 1 < argc) {
      arguments.device = argv[++i];
    } else if (argument.rfind("--device=", 0) == 0) {
      arguments.device = argument.substr(std::strlen("--device="));
    } else if (argument == "--hidden") {
      arguments.hidden = true;
    } else {
      arguments.ok = false;
      arguments.error = "t6panel: unknown argument: " + argument + "\n";
      return arguments;
    }
  }
  if (arguments.ok && KindOf(arguments.device) == AddressKind::kBad) {
    arguments.ok = false;
    arguments.error = "t6panel: " + BadAddressMessage(arguments.device) + "\n";
  }
  return arguments;
}

// The program file's name, as Qt names the application after it.
QString ApplicationName(const char* programPath) {
  const char* slash = std::strrchr(programPath, '/');
  return QString::fromLocal8Bit(slash ? slash + 1 : programPath);
}

CardSettings CardSettingsOf(const Arguments& arguments) {
  CardSettings settings;
  settings.deviceAddress = arguments.device;
  settings.serviceUrl = VersionServiceUrl();
  return settings;
}

// The panel's release is asked of the service that is asked about the card's firmware.
ReleaseCheckSettings ReleaseCheckSettingsOf(const CardSettings& card) {
  ReleaseCheckSettings settings;
  settings.serviceUrl = card.serviceUrl;
  settings.settingsPath = PanelSettingsPath();
  settings.dnsOverHttpsUrl = card.dnsOverHttpsUrl;
  settings.trace = card.trace;
  return settings;
}

// Without a session bus, or with the name taken, the panel runs as it did before it had one.
std::unique_ptr<bus::CardBusService> ServeOnSessionBus(PanelCard& card) {
  const CardSettings& settings = card.Settings();
  TraceSink& trace = *settings.trace;
  QString error;
  auto service = bus::CardBusService::Start(QDBusConnection::sessionBus(), card, settings.deviceAddress, trace, error);
  if (!service) trace.WriteLine((error + QStringLiteral("; the card is not served on the bus")).toStdString());
  return service;
}

// The token is the launcher's, shown as it came, so that the trace tells which launch raised it.
void RaiseOnActivation(bus::CardBusService& service, PanelWindow& dialog, TraceSink& trace) {
  QObject::connect(&service, &bus::CardBusService::activated, &dialog, [&dialog, &trace](const QString& token) {
    trace.WriteLine(token.isEmpty() ? std::string("a later start asked for the window")
                                    : "a later start asked for the window with the activation token " +
                                          VisibleText(token.toStdString()));
    dialog.RestoreAndRaise(token);
  });
}

// A later start says what became of it, since no window of its own appears: the running panel's
// came to the front, holding the card it was started with, which may not be the one asked for.
int HandOver(const QString& applicationName, const std::string& device, const QString& activationToken) {
  const std::optional<SingleInstance::Answer> running =
      SingleInstance(applicationName).AskRunningInstance([&activationToken] { return ActivateOverBus(activationToken); });
  if (!running) {
    std::fputs("t6panel: the panel is already running but did not answer; its window could not be raised\n", stderr);
    return 1;
  }
  std::fputs("t6panel: the panel is already running; its window was raised\n", stderr);
  if (!running->deviceAddress) return 0;
  const std::string held = running->deviceAddress->toStdString();
  if (held == device) return 0;
  const std::string heldText = held.empty() ? "the card it found itself (no --device)" : "the card at " + held;
  std::fputs(("t6panel: the running panel holds " + heldText + ", not " +
              (device.empty() ? "the card found by search" : device) + "; end it to use another card\n")
                 .c_str(),
             stderr);
  return 0;
}

// Chinese captions drawn without a font that has their characters are rows of empty boxes, and
// nothing on the screen says why.
void WarnWithoutChineseFont(PanelLanguage language) {
  if (language != PanelLanguage::kChinese) return;
  if (!QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty()) return;
  std::fputs("t6panel: no font with Chinese characters is installed, so the window's texts show as boxes; "
             "install fonts-wqy-microhei or fonts-noto-cjk\n",
             stderr);
}

}  // namespace

int RunPanel(int argc, char** argv) {
  if (const std::optional<int> answered = AnswerHelpOrVersion(argc, argv)) return *answered;
  // Before anything starts: of two starts in the same instant, exactly one takes the lock.
  const QString applicationName = ApplicationName(argv[0]);
  // Read before Qt starts, which may take it for a window of this start's own.
  const QString activationToken = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
  const InstanceLock lock(InstanceFilePath(applicationName, QStringLiteral(".lock")).toStdString());
  // The network library wants to start before any other thread; Qt starts some of its own.
  const bool networkReady = lock.Taken() && HttpGlobalInit();
  // Takes Qt's standard arguments (-style, -platform, ...) out of argc and argv.
  QApplication application(argc, argv);
  const OffscreenMessages quietSizeHints;
  const PanelLanguage language = EnvironmentLanguage();
  InstallTranslations(application, language);
  const Arguments arguments = ParseArguments(argc, argv);
  if (!arguments.ok) {
    std::fputs(arguments.error.c_str(), stderr);
    std::fputs(kUsage, stderr);
    return kExitUsage;
  }
  // A later start: the panel that holds the lock is asked to show its window, whether or not it
  // listens yet, and this start ends. A hidden start (at login, with the panel already running)
  // leaves it as it is.
  if (!lock.Taken() && arguments.hidden) {
    std::fputs("t6panel: the panel is already running; left as it is (--hidden)\n", stderr);
    return 0;
  }
  if (!lock.Taken()) return HandOver(applicationName, arguments.device, activationToken);
  WarnWithoutChineseFont(language);
  // Lets a Wayland dock match the window to its desktop entry and icon.
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.oroval_ventra.t6panel"));
  SingleInstance instance(applicationName);
  if (!networkReady) {
    QMessageBox::warning(nullptr, QCoreApplication::applicationName(), QCoreApplication::translate("t6::panel::PanelApp", "Windows 套接字初始化失败。"),
                         QMessageBox::Ok);
    return 0;
  }

  // The card is looked for before any view of it is made; the views are made before the loop
  // runs, so each of them hears the link the card brings up.
  PanelCard card(CardSettingsOf(arguments));
  card.Start();
  TraceSink& trace = *card.Settings().trace;
  RemoteSwitch remote(RemoteSettings{PanelSettingsPath(), &trace});
  PanelSettings settings;
  settings.trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
  settings.remote = &remote;
  PanelWindow dialog(card, settings);
  dialog.Start();
  PanelReleaseCheck releaseCheck(ReleaseCheckSettingsOf(card.Settings()), &dialog);
  releaseCheck.Start();
  // On the bus before the socket: a later start that finds the socket finds the bus too, and hands
  // on its activation token there.
  std::unique_ptr<bus::CardBusService> service = ServeOnSessionBus(card);
  if (service) RaiseOnActivation(*service, dialog, trace);
  instance.Listen(QString::fromStdString(arguments.device), [&dialog] { dialog.RestoreAndRaise({}); });
  const BatteryNotifier notifier(card, QDBusConnection::sessionBus(), trace);
  GlobalShortcuts shortcuts(QDBusConnection::sessionBus(), card, trace);
  shortcuts.Start();
  // Its program reaches the card through the bus, which serves it by now.
  remote.Restore();
  QApplication::setQuitOnLastWindowClosed(false);
  QObject::connect(&dialog, &PanelWindow::finished, &application, &QApplication::quit);
  ShowAtStart(dialog, arguments.hidden, settings.trayAvailable, trace);
  QApplication::exec();
  // Callers still waiting are answered before the card is let go.
  service.reset();
  dialog.Stop();
  card.Stop();
  return 0;
}

}  // namespace t6::panel
