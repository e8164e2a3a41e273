// The tray service's shared half: the records every backend shows, and the
// quit sequence as one explicit phase. Other threads change the records under
// mu and ask the backend to show the change on its loop thread.
//
// Index of this file:
//   [SECTION] Menu records
//   [SECTION] What tests look at
//   [SECTION] Calls from the backends
//   [SECTION] Menu items
//   [SECTION] The service
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/tray_backend.h"

namespace kestrune::platform::tray {

namespace {

// Idle: Run has not started its loop. Running: the loop runs. Quitting: Quit
// has begun on the loop thread. Done: the loop is over or was never needed.
enum class Phase { Idle, Running, Quitting, Done };

// [SECTION] Menu records

struct Record {
  std::unique_ptr<Item> item;
  bool separator = false;
  std::string title;
  bool disabled = false;
};

std::mutex mu;  // guards everything below; never held while calling out
std::vector<Record> items;
std::string tooltip;
std::string title = "Kestrune";
std::string iconName;
std::string lastNotice;
Callbacks callbacks;
Phase phase = Phase::Idle;
std::condition_variable phaseCv;
std::once_flag exitOnce;
std::jthread readyThread;  // the ready callback's; joined when Run ends
std::function<void()> onSessionEnd;

// On the loop thread: the icon goes, the exit callback runs, the loop ends.
void quitOnLoop() {
  backend::HideIcon();
  RunExit();
  backend::EndLoop();
  {
    std::lock_guard lk(mu);
    phase = Phase::Done;
  }
  phaseCv.notify_all();
}

int addRecord(std::string t, bool separator) {
  std::lock_guard lk(mu);
  const int id = static_cast<int>(items.size());
  items.push_back(Record{std::make_unique<Item>(id), separator, std::move(t), false});
  return id;
}

Item* itemOf(int id) {
  std::lock_guard lk(mu);
  return items[size_t(id)].item.get();
}

}  // namespace

// [SECTION] What tests look at

ItemState ItemAt(int id) {
  std::lock_guard lk(mu);
  const Record& r = items[size_t(id)];
  return ItemState{r.item.get(), r.separator, r.title, r.disabled};
}

int ItemCount() {
  std::lock_guard lk(mu);
  return static_cast<int>(items.size());
}

std::string ShownTooltip() {
  std::lock_guard lk(mu);
  return tooltip.empty() ? title : tooltip;
}

// [SECTION] Calls from the backends

void RunExit() {
  std::call_once(exitOnce, [] {
    std::function<void()> cb;
    {
      std::lock_guard lk(mu);
      cb = callbacks.onExit;
    }
    if (cb) cb();
  });
}

void DisplayLost() {
  std::function<void()> cb;
  {
    std::lock_guard lk(mu);
    cb = callbacks.onDisplayLost;
  }
  if (cb) cb();
}

bool Guarded(const char* where, const std::function<void()>& f) noexcept {
  Status st = Contain(where, f);
  if (st) return true;
  std::function<void(const Error&)> cb;
  {
    std::lock_guard lk(mu);
    cb = callbacks.onFault;
  }
  // The fault callback is the program's: it is no more trusted than f.
  const Status told = cb ? Contain(where, [&] { cb(st.error()); }) : Status(std::unexpected(st.error()));
  if (!told) std::fprintf(stderr, "%s\n", told.error().text().c_str());
  return false;
}

void LoopStarting() {
  std::function<void()> ready;
  bool quitFirst = false;
  {
    std::lock_guard lk(mu);
    quitFirst = phase != Phase::Idle;
    if (!quitFirst) phase = Phase::Running;
    ready = callbacks.onReady;
  }
  if (quitFirst) {
    backend::Post(quitOnLoop);
  } else if (ready) {
    std::lock_guard lk(mu);
    readyThread = std::jthread(std::move(ready));
  }
}

void QuitRequested() {
  std::function<void()> cb;
  {
    std::lock_guard lk(mu);
    cb = callbacks.onQuitRequest;
  }
  if (cb) {
    cb();
  } else {
    Quit();
  }
}

void SessionEnding() {
  std::function<void()> cb;
  bool quitNow = false;
  {
    std::lock_guard lk(mu);
    // A quit posted by another thread cannot run while this handler holds
    // the loop: it runs here, and its waiter is released.
    quitNow = phase == Phase::Running || phase == Phase::Quitting;
    if (quitNow) phase = Phase::Quitting;
    cb = onSessionEnd;
  }
  if (quitNow) quitOnLoop();
  if (cb) cb();
}

void LoopEnded() {
  {
    std::lock_guard lk(mu);
    phase = Phase::Done;
  }
  phaseCv.notify_all();
  RunExit();  // the session ended without a quit
}

// [SECTION] Menu items

void Item::SetTitle(std::string t) {
  {
    std::lock_guard lk(mu);
    items[size_t(id_)].title = std::move(t);
  }
  const int id = id_;
  backend::Post([id] { backend::ItemChanged(id); });
}

void Item::SetDisabled(bool d) {
  {
    std::lock_guard lk(mu);
    items[size_t(id_)].disabled = d;
  }
  const int id = id_;
  backend::Post([id] { backend::ItemChanged(id); });
}

void Item::OnClicked(std::function<void()> f) {
  std::lock_guard lk(mu);
  onClicked_ = std::move(f);
}

void Item::Click() {
  std::function<void()> f;
  {
    std::lock_guard lk(mu);
    f = onClicked_;
  }
  if (f) {
    f();
  } else {
    clicked_.trySend(Signal{});
  }
}

std::string Item::Title() const {
  std::lock_guard lk(mu);
  return items[size_t(id_)].title;
}

bool Item::Disabled() const {
  std::lock_guard lk(mu);
  return items[size_t(id_)].disabled;
}

// [SECTION] The service

void OnSessionEnd(std::function<void()> f) {
  std::lock_guard lk(mu);
  onSessionEnd = std::move(f);
}

Status Run(Callbacks cbs) {
  {
    std::lock_guard lk(mu);
    callbacks = std::move(cbs);
  }
  auto ran = backend::Run();
  std::jthread ready;
  {
    std::lock_guard lk(mu);
    ready = std::move(readyThread);
  }
  if (ready.joinable()) ready.join();
  if (!ran) {
    {
      std::lock_guard lk(mu);
      phase = Phase::Done;
    }
    phaseCv.notify_all();
    RunExit();
  }
  return ran;
}

void SetIcon(const Icon& icon) {
  {
    std::lock_guard lk(mu);
    iconName = icon.name;
  }
  // The icon's bytes are static data: the view may travel.
  backend::Post([icon] { backend::IconChanged(icon); });
}

void SetTooltip(std::string text) {
  {
    std::lock_guard lk(mu);
    tooltip = std::move(text);
  }
  backend::Post(backend::TooltipChanged);
}

void SetTitle(std::string text) {
  {
    std::lock_guard lk(mu);
    title = std::move(text);
  }
  backend::Post(backend::TooltipChanged);
}

void Notify(std::string t, std::string text) {
  {
    std::lock_guard lk(mu);
    lastNotice = t + ": " + text;
  }
  backend::Post([t = std::move(t), text = std::move(text)] { backend::ShowNotice(t, text); });
}

Item* AddMenuItem(std::string t, std::string /*tooltip: menus show none*/) {
  const int id = addRecord(std::move(t), false);
  backend::Post([id] { backend::ItemAdded(id); });
  return itemOf(id);
}

void AddSeparator() {
  const int id = addRecord("", true);
  backend::Post([id] { backend::ItemAdded(id); });
}

void Quit() {
  const bool onLoop = backend::OnLoopThread();
  std::unique_lock lk(mu);
  switch (phase) {
    case Phase::Idle:
    case Phase::Done:
      // No loop to end (Run not started yet, or already over).
      phase = Phase::Done;
      lk.unlock();
      phaseCv.notify_all();
      RunExit();
      return;
    case Phase::Quitting:
      // A second request on the loop's own thread (another signal while the
      // first quit runs) must not wait for the quit further up its stack.
      if (onLoop) return;
      phaseCv.wait(lk, [] { return phase == Phase::Done; });
      lk.unlock();
      RunExit();
      return;
    case Phase::Running:
      phase = Phase::Quitting;
      break;
  }
  lk.unlock();
  if (onLoop) {
    quitOnLoop();
    return;
  }
  backend::Post(quitOnLoop);
  lk.lock();
  phaseCv.wait(lk, [] { return phase == Phase::Done; });
}

std::string Tooltip() {
  std::lock_guard lk(mu);
  return tooltip;
}

std::string IconName() {
  std::lock_guard lk(mu);
  return iconName;
}

std::string LastNotice() {
  std::lock_guard lk(mu);
  return lastNotice;
}

}  // namespace kestrune::platform::tray
