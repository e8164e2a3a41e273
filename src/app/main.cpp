// Start-up: the single-instance guard, the options, the configuration, the
// database and the event log; then the program (app.h) with its tray on the
// main thread until it quits, and its ending before main returns.
#include <cstdio>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "app/app.h"
#include "app/options.h"
#include "common/text.h"
#include "config/config.h"
#include "db/db.h"
#include "eventlog/eventlog.h"
#include "export/zipexport.h"
#include "platform/desktop.h"
#include "platform/autostart.h"
#include "platform/instance.h"
#include "platform/notice.h"
#include "platform/tray.h"
#include "state/state.h"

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

  app::App program(cfg);
  if (auto ran = program.Run(); !ran) {
    startFailed(fmt::format("{}\n", ran.error().text()));
    return 1;
  }
  return 0;
}
