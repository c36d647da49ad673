/*
 * Keeps the user's on/off choice in the settings file and turns it into at most one RemoteProcess
 * at a time. Turn records the choice, ends any current run and starts a fresh one when turned on.
 * Every phase change goes through Show, which stores the phase, page and problem before emitting
 * `changed`.
 */
#include "panel/remote/remote_switch.h"

#include <optional>

#include "core/base/ini_file.h"
#include "panel/remote/remote_process.h"
#include "panel/remote/remote_program.h"

namespace t6::panel {

namespace {

constexpr const char* kSection = "Setting";
constexpr const char* kKey = "remote";

}  // namespace

RemoteSwitch::RemoteSwitch(RemoteSettings settings, QObject* parent) : QObject(parent), settings_(std::move(settings)) {}

void RemoteSwitch::Restore() {
  // A missing key reads as "off", and only the exact value "on" restores the remote.
  if (ReadIniValue(settings_.settingsPath, kSection, kKey, "off") != "on") return;
  on_ = true;
  Run();
}

void RemoteSwitch::Turn(bool on) {
  // The choice is written even when it matches the current state.
  Remember(on);
  if (on == on_) return;
  on_ = on;
  // The old run is always ended before a new one starts, so each turn on gets a fresh process and
  // token.
  Stop();
  if (on) Run();
}

void RemoteSwitch::Run() {
  const std::optional<QString> address = RemoteListenAddress();
  if (!address) {
    settings_.trace->WriteLine("remote: not listening: no local network address");
    Show(Phase::kFailed, {}, tr("这台电脑没有连上手机能到达的本地网络。请连上无线网络或有线网络，再开启手机遥控。"));
    return;
  }
  // The run is parented to the switch; End later deletes it.
  run_ = new RemoteProcess(*settings_.trace, this);
  connect(run_, &RemoteProcess::listening, this, [this](const QString& page) { Show(Phase::kListening, page); });
  connect(run_, &RemoteProcess::failed, this, [this](const QString& reason) { Show(Phase::kFailed, {}, reason); });
  // A program that cannot be started at all is told before Start returns.
  Show(Phase::kStarting);
  run_->Start(RemoteProgramPath(), *address);
}

void RemoteSwitch::Stop() {
  // End stops the run's answers reaching this switch, so a run left behind can no longer change
  // the phase.
  if (run_ != nullptr) run_->End();
  run_ = nullptr;
  Show(Phase::kOff);
}

// The defaults clear the page and problem, so a stale address is never kept after listening stops.
void RemoteSwitch::Show(Phase phase, const QString& page, const QString& problem) {
  phase_ = phase;
  page_ = page;
  problem_ = problem;
  emit changed();
}

// A choice that cannot be kept is still carried out for this run of the panel.
void RemoteSwitch::Remember(bool on) {
  std::string reason;
  // On success nothing is traced. On failure the reason is filled in, and only the trace records
  // it.
  if (WriteIniValue(settings_.settingsPath, kSection, kKey, on ? "on" : "off", &reason)) return;
  settings_.trace->WriteLine("remote: the choice is not kept: " + settings_.settingsPath + ": " + reason);
}

}  // namespace t6::panel
