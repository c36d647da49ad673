// Opening the profiles menu over a folder of 300 profiles of a mebibyte each: the first opening,
// which reads what it can in its time and leaves the rest to the loop, and an opening once every
// file is known.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <QApplication>
#include <QMenu>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/base/trace_sink.h"
#include "core/profile/profile_folder.h"
#include "panel/desktop/profile_menu.h"
#include "panel/card/panel_card.h"

namespace {

class QuietTrace final : public t6::TraceSink {
 public:
  void WriteLine(std::string_view) override {}
};

struct Folder {
  Folder() {
    char name[] = "/tmp/t6-bench-profiles-XXXXXX";
    root = ::mkdtemp(name);
    ::setenv("XDG_CONFIG_HOME", root.c_str(), 1);
    const std::string profiles = t6::ProfileFolder();
    std::filesystem::create_directories(profiles);
    const std::string padding(t6::kMaxProfileBytes - 40, ' ');
    for (int i = 0; i < 300; ++i) {
      char file[32];
      std::snprintf(file, sizeof file, "/p%03d.json", i);
      std::ofstream(profiles + file) << "{\"micVol\": " << i % 10 << padding << "}";
    }
  }
  ~Folder() { std::filesystem::remove_all(root); }
  std::string root;
};

void Open(QMenu& menu) {
  QMenu* profiles = menu.findChild<QMenu*>(QStringLiteral("profiles"));
  Q_EMIT profiles->aboutToShow();
}

void BM_ProfileMenuFirstOpening(benchmark::State& state) {
  const Folder folder;
  QuietTrace trace;
  t6::panel::CardSettings settings;
  settings.trace = &trace;
  t6::panel::PanelCard card(settings);
  QWidget window;
  for (auto _ : state) {
    state.PauseTiming();
    QMenu menu;
    state.ResumeTiming();
    t6::panel::AddProfileItems(menu, card, &window);
  }
}
BENCHMARK(BM_ProfileMenuFirstOpening)->Unit(benchmark::kMillisecond);

void BM_ProfileMenuOpeningAgain(benchmark::State& state) {
  const Folder folder;
  QuietTrace trace;
  t6::panel::CardSettings settings;
  settings.trace = &trace;
  t6::panel::PanelCard card(settings);
  QWidget window;
  QMenu menu;
  t6::panel::AddProfileItems(menu, card, &window);
  // Every file read once, as the loop would have done behind the first opening.
  for (int turn = 0; turn < 400; ++turn) QCoreApplication::processEvents();
  for (auto _ : state) Open(menu);
}
BENCHMARK(BM_ProfileMenuOpeningAgain)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
