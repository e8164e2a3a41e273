// Start-up: the single-instance guard, the options, the configuration, the
// database and the event log, the pause listeners, the daily retention task,
// and then the tray on the main thread until the program quits.
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "app/options.h"
#include "app/retention.h"
#include "common/text.h"
#include "config/config.h"
#include "db/db.h"
#include "eventlog/eventlog.h"
#include "export/zipexport.h"
#include "ocr/worker.h"
#include "platform/desktop.h"
#include "platform/instance.h"
#include "platform/tray.h"
#include "state/state.h"
#include "tray/tray.h"
#include "ui/mainwindow.h"

using namespace kestrune;

int main(int argc, char** argv) {
  // Before anything else touches Xlib: GTK and our own threads share it.
  platform::InitThreads();
  // "DB: 84.3 MB" on a German desktop too.
  UseDesktopLocale();
  // A SIGTERM during start-up waits for the tray and then quits cleanly.
  platform::tray::DeferQuitRequests();
  // A second instance ends silently, before it parses or touches anything.
  if (!platform::AcquireSingleInstance()) return 0;

  std::vector<std::string_view> args(argv + 1, argv + argc);
  auto opts = app::ParseOptions(args);
  if (!opts) {
    fmt::print(stderr, "{}\n{}", opts.error().text(), app::Usage());
    return 2;
  }
  if (opts->help) {
    fmt::print(stderr, "{}", app::Usage());
    return 0;
  }

  config::Config cfg;
  if (auto loaded = config::Load(opts->configPath)) {
    cfg = *loaded;
  } else if (loaded.error().kind() == ErrorKind::NotFound) {
    cfg = config::Default();
  } else {
    fmt::print(stderr, "config laden: {}\n", loaded.error().text());
    return 1;
  }
  if (opts->interval > 0) cfg.IntervalSeconds = opts->interval;
  state::SetConfig(cfg);

  if (auto opened = db::Open(cfg.OutputDir); !opened) {
    fmt::print(stderr, "datenbank oeffnen: {}\n", opened.error().text());
    return 1;
  }
  eventlog::Init(cfg.OutputDir);
  // A run killed during an export left its unfinished archive behind.
  zipexport::RemoveUnfinished(cfg.OutputDir);

  state::OnPauseChange(tray::ShowPaused);
  state::OnPauseChange([](bool) { ui::Invalidate(); });

  app::StartRetentionTask();

  // Text recognition of stored shots, told by the capture loop; stopped
  // before the database closes.
  ocr::Worker recognition;
  recognition.Configure(cfg);
  tray::SetCaptureListeners({.stored = [&recognition](int64_t id, int display) { recognition.Notify(id, display); },
                             .configured = [&recognition](const config::Config& c) { recognition.Configure(c); }});

  auto ran = platform::tray::Run({.onReady = tray::OnReady,
                                  .onExit = [&recognition] {
                                    recognition.Stop();
                                    tray::OnExit();
                                  },
                                  .onQuitRequest = tray::Quit,
                                  .onDisplayLost = tray::OnDisplayLost});
  if (!ran) {
    fmt::print(stderr, "{}\n", ran.error().text());
    std::fflush(nullptr);
    std::_Exit(1);
  }
  // The capture loop, the hotkey listener and the retention task still run;
  // end here without the static destructors they could still be using.
  std::fflush(nullptr);
  std::_Exit(0);
}
