#include "tray/tray.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "capture/capture.h"
#include "db/db.h"
#include "eventlog/eventlog.h"
#include "export/zipexport.h"
#include "platform/hotkey.h"
#include "platform/tray.h"
#include "state/state.h"
#include "tray/icons.h"
#include "tray/menu.h"
#include "ui/mainwindow.h"

namespace kestrune::traymenu {

namespace service = platform::tray;

namespace {

// Set once by OnReady, read by ShowPaused from any thread.
std::atomic<service::Item*> pauseItem{nullptr};
std::atomic<service::Item*> zipItem{nullptr};
// How far the running ZIP export got, in per cent; -1 while none runs.
std::atomic<int> exportShown{-1};

void showTooltip() {
  // A failed query shows as an empty database, as the tooltip has no room
  // for an error.
  auto totals = db::Stats();
  showCounts(totals ? *totals : db::Totals{}, state::IsPaused, service::SetTooltip, state::CurrentHold(),
             exportShown.load());
}

void onStatus(service::Item* status, int64_t stored, bool paused) {
  status->SetTitle(statusTitle(stored, paused));
  if (paused) return;
  showTooltip();
}

// The export's progress in the tooltip and the menu, and its end as a
// notice with the archive's path.
void showExport(int percent) {
  exportShown.store(percent);
  if (service::Item* item = zipItem.load()) item->SetTitle(exportItemTitle(percent));
  showTooltip();
}


void runCapture(service::Item* status, const capture::Listeners& listeners) {
  auto done = capture::Run(state::PauseCh, state::QuitCh, state::ConfigCh,
                           [status](int64_t stored, bool paused) { onStatus(status, stored, paused); },
                           state::Config(), listeners);
  if (!done) status->SetTitle("Fehler: " + done.error().text());
}

// The capture loop's one quit request, from the menu, a signal or Stop.
void quitCapture() {
  static std::once_flag once;
  std::call_once(once, [] { state::QuitCh.send(Signal{}); });
}

bool act(Event e) {
  switch (e) {
    case Event::Settings:
      ui::OpenMainWindow(ui::View::Settings);
      break;
    case Event::Logs:
      ui::OpenMainWindow(ui::View::Logs);
      break;
    case Event::Gallery:
      ui::OpenMainWindow(ui::View::Gallery);
      break;
    case Event::Statistics:
      ui::OpenMainWindow(ui::View::Statistics);
      break;
    case Event::Pause:
    case Event::Hotkey:
      state::TogglePause();
      break;
    case Event::Zip:
      StartExport();
      break;
    case Event::Quit:
      Quit();
      return false;
    case Event::Count:
      break;
  }
  return true;
}

}  // namespace

Tray::Tray(capture::Listeners listeners) : listeners_(std::move(listeners)), dispatcher_(act) {}

void Tray::OnReady() {
  service::SetIcon(kRecordingIcon);
  service::SetTitle(kProduct);
  service::SetTooltip(kProduct);

  service::Item* status = service::AddMenuItem("Startet...", "");
  status->SetDisabled(true);
  service::AddSeparator();
  service::Item* settings = service::AddMenuItem("Einstellungen...", "");
  service::Item* logs = service::AddMenuItem("Logs...", "");
  service::Item* gallery = service::AddMenuItem("Galerie...", "");
  service::Item* stats = service::AddMenuItem("Statistiken...", "");
  service::AddSeparator();
  service::Item* pause = service::AddMenuItem("Pausieren", "");
  pauseItem.store(pause);
  service::AddSeparator();
  service::Item* zip = service::AddMenuItem(exportItemTitle(-1), "");
  zipItem.store(zip);
  service::AddSeparator();
  service::Item* quit = service::AddMenuItem("Beenden", "");

  // A menu entry's click, or the hotkey, is handed to the dispatcher.
  const auto handOn = [this](service::Item* item, Event e) {
    item->OnClicked([this, e] { dispatcher_.press(e); });
  };
  handOn(settings, Event::Settings);
  handOn(logs, Event::Logs);
  handOn(gallery, Event::Gallery);
  handOn(stats, Event::Statistics);
  handOn(pause, Event::Pause);
  handOn(zip, Event::Zip);
  handOn(quit, Event::Quit);

  std::lock_guard lk(mu_);
  if (stopped_) return;
  hotkey_ = std::jthread([this](std::stop_token stop) {
    platform::ListenForHotkey(
        std::move(stop), [this] { dispatcher_.press(Event::Hotkey); },
        [](const std::string& msg) { eventlog::AddText(msg); });
  });
  capture_ = std::jthread([this, status] { runCapture(status, listeners_); });
  dispatch_ = std::jthread([this](std::stop_token stop) { dispatcher_.run(std::move(stop)); });
}

void Tray::Stop() {
  std::jthread hotkey, capture, dispatch;
  {
    std::lock_guard lk(mu_);
    stopped_ = true;
    hotkey = std::move(hotkey_);
    capture = std::move(capture_);
    dispatch = std::move(dispatch_);
  }
  // The capture loop first: once it is gone, a pause or settings change
  // waiting for it returns, so that the dispatcher's action can end.
  quitCapture();
  if (capture.joinable()) capture.join();
  hotkey = {};
  dispatcher_.close();
  dispatch = {};
}

void StartExport() {
  auto started =
      zipexport::ZIPAll(state::Config().OutputDir,
                        {.progress = [](int64_t written, int64_t total) { showExport(exportPercent(written, total)); },
                         .done =
                             [](const Result<std::string>& outcome) {
                               showExport(-1);
                               auto [title, text] = exportNotice(outcome);
                               service::Notify(std::move(title), std::move(text));
                             }});
  // Refused or not started: told as an ended export is, and at once.
  if (started) return;
  auto [title, text] = exportNotStartedNotice(started.error(), exportShown.load());
  service::Notify(std::move(title), std::move(text));
}

void OnDisplayLost() { eventlog::AddText("Verbindung zum Display verloren"); }

void ShowPaused(bool paused) {
  service::Item* item = pauseItem.load();
  if (paused) {
    if (item) item->SetTitle("Fortsetzen");
    service::SetIcon(kPausedIcon);
    service::SetTooltip(pausedTooltip());
  } else {
    if (item) item->SetTitle("Pausieren");
    service::SetIcon(kRecordingIcon);
  }
}

void Quit() {
  quitCapture();
  service::Quit();
}

}  // namespace kestrune::traymenu
