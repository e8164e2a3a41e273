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
#include "platform/autostart.h"
#include "platform/instance.h"
#include "platform/notice.h"
#include "platform/tray.h"
#include "state/state.h"
#include "tray/tray.h"
#include "ui/mainwindow.h"

using namespace kestrune;

namespace {

// A failed start: the text on standard error, and in a message box where
// nobody reads that.
void startFailed(const std::string& text) {
  fmt::print(stderr, "{}", text);
  std::fflush(stderr);
  platform::ShowStartError(text);
}

}  // namespace

int main(int argc, char** argv) {
  // Before anything else touches Xlib: GTK and our own threads share it.
  platform::InitThreads();
  // "DB: 84.3 MB" on a German desktop too.
  UseDesktopLocale();
  // A SIGTERM during start-up waits for the tray and then quits cleanly.
  platform::tray::DeferQuitRequests();
  // A second instance ends silently, before it parses or touches anything;
  // the running one shows its gallery, so that a start always shows something.
  if (!platform::AcquireSingleInstance()) {
    platform::AskRunningInstanceToOpen();
    return 0;
  }

  // Started at login by Windows: out of the system folder first.
  platform::autostart::EnterStartDirectory();

  std::vector<std::string_view> args(argv + 1, argv + argc);
  auto opts = app::ParseOptions(args);
  if (!opts) {
    startFailed(fmt::format("{}\n{}", opts.error().text(), app::Usage()));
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
    startFailed(fmt::format("config laden: {}\n", loaded.error().text()));
    return 1;
  }
  if (opts->interval > 0) cfg.IntervalSeconds = opts->interval;
  state::SetConfigPath(opts->configPath);  // saves go where the next start reads
  state::SetConfig(cfg);

  if (auto opened = db::Open(cfg.OutputDir); !opened) {
    startFailed(fmt::format("datenbank oeffnen: {}\n", opened.error().text()));
    return 1;
  }
  eventlog::Init(cfg.OutputDir);
  // A run killed during an export left its unfinished archive behind.
  zipexport::RemoveUnfinished(cfg.OutputDir);

  state::OnPauseChange(traymenu::ShowPaused);
  state::OnPauseChange([](bool) { ui::Invalidate(); });

  app::StartRetentionTask();
  // A later start, or a double click on the tray icon.
  platform::OnOpenRequest([] { ui::OpenMainWindow(ui::View::Gallery); });

  // Text recognition of stored shots, told by the capture loop; stopped
  // before the database closes.
  ocr::Worker recognition;
  recognition.Configure(cfg);
  traymenu::SetCaptureListeners({.stored = [&recognition](int64_t id, int display) { recognition.Notify(id, display); },
                             .configured = [&recognition](const config::Config& c) { recognition.Configure(c); }});

  auto ran = platform::tray::Run({.onReady = traymenu::OnReady,
                                  .onExit =
                                      [&recognition] {
                                        recognition.Stop();
                                        traymenu::OnExit();
                                      },
                                  .onQuitRequest = traymenu::Quit,
                                  .onDisplayLost = traymenu::OnDisplayLost,
                                  .onFault = [](const Error& e) { eventlog::Add("{}", e); }});
  if (!ran) {
    startFailed(fmt::format("{}\n", ran.error().text()));
    std::fflush(nullptr);
    std::_Exit(1);
  }
  // The capture loop, the hotkey listener and the retention task still run;
  // end here without the static destructors they could still be using.
  std::fflush(nullptr);
  std::_Exit(0);
}
