#include "state/state.h"

#include <mutex>
#include <utility>
#include <vector>

namespace kestrune::state {

namespace {
std::mutex configMu;
config::Config current;  // all zero until published
std::string configPath = "config.yaml";

// Orders whole commits, save to post, so that the file, the published record
// and the loop's last record are the same one. Taken before configMu.
std::mutex commitMu;

std::mutex pauseMu;
bool paused = false;
std::vector<PauseListener> listeners;
// Orders whole toggles, flip to last listener, so that two toggles at once
// are heard in the order of their flips. Taken before pauseMu, never under it.
std::mutex announceMu;

std::mutex foregroundMu;
std::string foreground;

std::mutex holdMu;
Hold hold;
}  // namespace

void SetHold(const Hold& h) {
  Hold copy = h;
  std::lock_guard lk(holdMu);
  hold = std::move(copy);
}

Hold CurrentHold() {
  std::lock_guard lk(holdMu);
  return hold;
}

void NoteForeground(const std::string& process) {
  if (process.empty()) return;
  std::lock_guard lk(foregroundMu);
  foreground = process;
}

std::string LastForeground() {
  std::lock_guard lk(foregroundMu);
  return foreground;
}

config::Config Config() {
  std::lock_guard lk(configMu);
  return current;
}

void SetConfig(const config::Config& c) {
  config::Config copy = c;  // copy outside the lock: one record copied under it
  std::lock_guard lk(configMu);
  current = std::move(copy);
}

void SetConfigPath(std::string path) {
  std::lock_guard lk(configMu);
  configPath = std::move(path);
}

std::string ConfigPath() {
  std::lock_guard lk(configMu);
  return configPath;
}

Status CommitConfig(const config::Config& c) {
  if (auto st = config::Validate(c); !st) return st;
  std::lock_guard order(commitMu);
  if (auto st = config::Save(ConfigPath(), c); !st) return failWrap("Konnte nicht speichern", st.error());
  SetConfig(c);
  // Dropped once the loop has ended for good; a running loop takes each.
  ConfigCh.post(c);
  return {};
}

void OnPauseChange(PauseListener listener) {
  std::lock_guard lk(pauseMu);
  listeners.push_back(std::move(listener));
}

void TogglePause() {
  std::lock_guard order(announceMu);
  bool now = false;
  std::vector<PauseListener> copy;
  {
    std::lock_guard lk(pauseMu);
    paused = !paused;
    now = paused;
    copy = listeners;
  }
  PauseCh.post(now);
  for (const auto& l : copy) l(now);
}

bool IsPaused() {
  std::lock_guard lk(pauseMu);
  return paused;
}

void ResetForTest() {
  {
    std::lock_guard lk(configMu);
    current = config::Config{};
    configPath = "config.yaml";
  }
  {
    std::lock_guard lk(pauseMu);
    paused = false;
    listeners.clear();
  }
  {
    std::lock_guard lk(foregroundMu);
    foreground.clear();
  }
  SetHold({});
  for (ChanBase* c : std::initializer_list<ChanBase*>{&PauseCh, &QuitCh, &ConfigCh, &HotkeyCh}) c->receiverBack();
  while (PauseCh.tryRecv()) {
  }
  QuitCh.tryRecv();
  while (ConfigCh.tryRecv()) {
  }
  HotkeyCh.tryRecv();
}

}  // namespace kestrune::state
