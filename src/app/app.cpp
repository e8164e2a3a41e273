#include "app/app.h"

#include <utility>

#include "app/retention.h"
#include "db/db.h"
#include "eventlog/eventlog.h"
#include "export/zipexport.h"
#include "platform/clipboard.h"
#include "platform/instance.h"
#include "platform/tray.h"
#include "state/state.h"
#include "ui/mainwindow.h"

namespace kestrune::app {

App::App(const config::Config& cfg)
    : tray_({.stored = [this](int64_t id, int display) { recognition_.Notify(id, display); },
             .configured = [this](const config::Config& c) { recognition_.Configure(c); },
             // The sidebar's record control says why recording waits.
             .held = [] { ui::Invalidate(); }}) {
  state::OnPauseChange(traymenu::ShowPaused);
  state::OnPauseChange([](bool) { ui::Invalidate(); });

  retention_ = StartRetentionTask();
  // A later start, or a double click on the tray icon.
  platform::OnOpenRequest([] { ui::OpenMainWindow(ui::View::Gallery); });

  // Text recognition of stored shots, told by the capture loop.
  recognition_.Configure(cfg);
}

Status App::Run() {
  platform::tray::OnSessionEnd([this] { shutdown(); });
  auto ran = platform::tray::Run({.onReady = [this] { tray_.OnReady(); },
                                  .onExit = {},
                                  .onQuitRequest = traymenu::Quit,
                                  .onDisplayLost = [this] { displayLost(); },
                                  .onFault = [](const Error& e) { eventlog::Add("{}", e); }});
  platform::tray::OnSessionEnd({});
  shutdown();
  return ran;
}

// Whoever could ask for more work goes first (later starts, the menu, the
// hotkey, the capture loop), then the window and what works for it; the
// database closes last, under nobody.
void App::shutdown() {
  std::call_once(ended_, [this] {
    platform::StopServingOpenRequests();
    tray_.Stop();
    ui::EndMainWindow();
    retention_ = {};
    recognition_.Stop();
    // Their unfinished archives are removed.
    zipexport::CancelAll();
    platform::EndClipboard();
    db::Close();
  });
}

// The display is gone and the tray service ends the process as soon as this
// returns, from whichever thread noticed: no joins (that thread may be one
// of ours), only what keeps the files whole.
void App::displayLost() {
  traymenu::OnDisplayLost();
  recognition_.Stop();
  zipexport::CancelAll();
  db::Close();
}

}  // namespace kestrune::app
