// An hour of desk work replayed on the virtual desktop with real programs,
// the whole 3200x1080 screen grabbed as one image (as under Wine), judged by
// the whole-screen 64x64 thumbnail (before) and by the tiles (now) on the same
// frames. A 5-minute cycle, twelve times: typing real text into an editor
// (an xterm running cat, 3 characters a second), reading with a blinking
// cursor, scrolling a licence text in less, reading again; an xclock ticks
// all the while. Each tick stands for 5 s and is taken without waiting.
// Prints the shots each way stores in the hour, and each way's processor
// time per tick beside the grab's (the tick's physical reference).
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "capture/change.h"
#include "capture/clock.h"
#include "capture/testing/clock.h"
#include "platform/screen.h"
#include "support/shell.h"

using namespace kestrune;
using namespace std::chrono;
using testing::sh;

namespace {

constexpr double kThreshold = 4.0;
constexpr int kTicks = 720;  // an hour at 5 s
constexpr int kCycle = 60;   // five minutes

std::vector<std::string> pids;
void start(const std::string& cmd) {
  if (auto pid = sh(cmd + " >/dev/null 2>&1 & echo $!")) pids.push_back(pid->substr(0, pid->find('\n')));
}
void activate(const std::string& name) { sh("xdotool search --onlyvisible --name " + name + " windowactivate --sync"); }

double ms(nanoseconds d) { return duration<double, std::milli>(d).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Real text to type: the licence, a line at a time, without characters
// that xdotool would need quoting for.
std::string textSource() {
  std::ifstream in("/usr/share/common-licenses/GPL-3");
  std::string all, line;
  while (std::getline(in, line)) {
    for (char c : line) {
      if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == ',' || c == '.') all += c;
    }
    all += '\n';
  }
  return all;
}

}  // namespace

int main() {
  if (!std::getenv("DISPLAY")) {
    std::printf("change_replay: DISPLAY is not set; skipped\n");
    return 0;
  }
  auto screen = platform::NewScreen();
  if (!screen) return 1;
  start("xterm -fa 'DejaVu Sans Mono' -fs 10 -geometry 110x40+60+60 -bc -T ReplayEditor -e cat");
  start("xterm -fa 'DejaVu Sans Mono' -fs 10 -geometry 100x45+2000+40 -T ReplayReader -e less /usr/share/common-licenses/GPL-3");
  start("xclock -update 1 -geometry 164x164+1700+880");
  std::this_thread::sleep_for(3s);
  activate("ReplayEditor");

  const std::string text = textSource();
  size_t typed = 0;
  const platform::Rect all{0, 0, 3200, 1080};
  capture::ChangeWatch watch;
  capture::Thumbnail oldRef;
  Deadline now = capture::SteadyAlike(NowMs());
  int storesOld = 0, storesNew = 0, typingTicks = 0, typingOld = 0, typingNew = 0;
  std::vector<double> grabMs, oldMs, newMs;
  for (int t = 0; t < kTicks; ++t) {
    const int phase = t % kCycle;
    const bool typing = phase < 15;
    if (phase == 0) activate("ReplayEditor");
    if (typing) {
      std::string chunk = text.substr(typed % text.size(), 15);
      typed += chunk.size();
      for (size_t nl; (nl = chunk.find('\n')) != std::string::npos;) {
        if (nl > 0) sh("xdotool type --delay 2 '" + chunk.substr(0, nl) + "'");
        sh("xdotool key Return");
        chunk.erase(0, nl + 1);
      }
      if (!chunk.empty()) sh("xdotool type --delay 2 '" + chunk + "'");
    }
    if (phase == 30) activate("ReplayReader");
    if (phase >= 30 && phase < 40) sh("xdotool key --delay 20 Down Down Down Down Down Down");
    std::this_thread::sleep_for(150ms);
    now += 5s;

    platform::Frame f;
    auto c0 = capture::ThreadCpuTime();
    if (!(*screen)->Grab(all, f)) return 1;
    auto c1 = capture::ThreadCpuTime();
    capture::Thumbnail th = capture::downsample(f, capture::kThumbSize, capture::kThumbSize);
    const bool oldChanged = oldRef.empty() || capture::rmse(th, oldRef) >= kThreshold;
    auto c2 = capture::ThreadCpuTime();
    const bool newChanged = watch.look(f, kThreshold, now).change == capture::Change::Changed;
    auto c3 = capture::ThreadCpuTime();
    grabMs.push_back(ms(c1 - c0));
    oldMs.push_back(ms(c2 - c1));
    newMs.push_back(ms(c3 - c2));
    if (oldChanged) {
      oldRef = std::move(th);
      ++storesOld;
    }
    if (newChanged) {
      watch.stored(now);
      ++storesNew;
    }
    if (typing) {
      ++typingTicks;
      typingOld += oldChanged;
      typingNew += newChanged;
    }
  }
  for (const std::string& pid : pids) sh("kill " + pid);

  std::printf("an hour of ticks at 5 s (%d ticks, %d of them typing), 3200x1080 as one image:\n", kTicks, typingTicks);
  std::printf("  shots stored: whole-screen thumbnail %d, tiles %d (%+d, x%.2f)\n", storesOld, storesNew,
              storesNew - storesOld, storesOld > 0 ? static_cast<double>(storesNew) / storesOld : 0.0);
  std::printf("  of the typing ticks stored: thumbnail %d, tiles %d\n", typingOld, typingNew);
  std::printf("  cpu per tick (median): grab %.2f ms; thumbnail+rmse %.2f ms; tiles %.2f ms\n", median(grabMs),
              median(oldMs), median(newMs));
  const double before = median(grabMs) + median(oldMs), after = median(grabMs) + median(newMs);
  std::printf("  RATIO change detection tiles / thumbnail: %.2f; unchanged tick (grab + detection) now / before: %.2f\n",
              median(newMs) / median(oldMs), after / before);
  return 0;
}
