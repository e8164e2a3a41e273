#include "tray/menu.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kestrune::traymenu {
namespace {

TEST(TrayTexts, StatusLineAndTooltip) {
  struct Case {
    int64_t stored;
    bool paused;
    const char* want;
  };
  for (const Case& c : {Case{0, false, "0 Screenshots aufgenommen"}, Case{1250, false, "1250 Screenshots aufgenommen"},
                        Case{0, true, "Pausiert"}, Case{17, true, "Pausiert"}}) {
    EXPECT_EQ(statusTitle(c.stored, c.paused), c.want) << c.stored << " " << c.paused;
  }

  struct Tip {
    db::Totals totals;
    const char* want;
  };
  for (const Tip& t : {Tip{{0, 0}, "Kestrune - 0 Screenshots | DB: 0 B"},
                       Tip{{1250, 88394956}, "Kestrune - 1250 Screenshots | DB: 84.3 MB"},
                       Tip{{3, 2560}, "Kestrune - 3 Screenshots | DB: 2 KB"},
                       Tip{{9, 3LL << 30}, "Kestrune - 9 Screenshots | DB: 3.0 GB"}}) {
    EXPECT_EQ(tooltipText(t.totals), t.want);
  }
  struct Held {
    state::Hold hold;
    const char* want;
  };
  for (const Held& h : {Held{{state::HoldKind::Idle, ""}, "Kestrune - 3 Screenshots | DB: 2 KB | inaktiv"},
                        Held{{state::HoldKind::Schedule, "Mo 08:00"},
                             "Kestrune - 3 Screenshots | DB: 2 KB | Zeitplan: Aufnahme ab Mo 08:00"},
                        Held{{state::HoldKind::Schedule, ""}, "Kestrune - 3 Screenshots | DB: 2 KB | Zeitplan: keine Aufnahmezeit"},
                        Held{{state::HoldKind::None, "x"}, "Kestrune - 3 Screenshots | DB: 2 KB"}}) {
    EXPECT_EQ(tooltipText({3, 2560}, h.hold), h.want);
  }
  EXPECT_EQ(tooltipText({3, 2560}, {state::HoldKind::Idle, ""}, 37),
            "Kestrune - 3 Screenshots | DB: 2 KB | inaktiv | ZIP-Export 37 %");
}

TEST(TrayTexts, ExportProgressAndNotice) {
  EXPECT_EQ(exportPercent(0, 19015), 0);
  EXPECT_EQ(exportPercent(7046, 19015), 37);
  EXPECT_EQ(exportPercent(19015, 19015), 100);
  EXPECT_EQ(exportPercent(0, 0), 0);
  EXPECT_EQ(exportItemTitle(-1), "ZIP exportieren");
  EXPECT_EQ(exportItemTitle(37), "ZIP-Export laeuft: 37 %");
  EXPECT_EQ(exportNotice(std::string("/home/a/Bilder/export_2026-01-01_10-00-00.zip")),
            (std::pair<std::string, std::string>{"ZIP-Export fertig",
                                                 "Archiv gespeichert: /home/a/Bilder/export_2026-01-01_10-00-00.zip"}));
  EXPECT_EQ(exportNotice(Result<std::string>(fail("Schreiben fehlgeschlagen: kein Platz"))),
            (std::pair<std::string, std::string>{"ZIP-Export fehlgeschlagen", "Schreiben fehlgeschlagen: kein Platz"}));

  // One that did not start: refused beside a running one, or no worker.
  const Error refused("laeuft bereits - kein zweiter gestartet", ErrorKind::AlreadyExists);
  struct NotStarted {
    Error why;
    int running;
    std::pair<std::string, std::string> want;
  };
  for (const NotStarted& n :
       {NotStarted{refused, 37, {"ZIP-Export laeuft bereits", "Kein zweiter gestartet - der laufende steht bei 37 %"}},
        NotStarted{refused, -1, {"ZIP-Export laeuft bereits", "Kein zweiter gestartet"}},
        NotStarted{Error("Resource temporarily unavailable"), -1,
                   {"ZIP-Export nicht gestartet", "Resource temporarily unavailable"}}}) {
    EXPECT_EQ(exportNotStartedNotice(n.why, n.running), n.want) << n.why.text();
  }
}

// A pause toggle races a status report computed just before it: wherever the
// toggle lands, the tooltip ends as the paused state says.
TEST(TrayTexts, TooltipEndsMatchingThePausedState) {
  enum class Lands { BeforeReport, WhileSettingCounts, AfterReport, Never };
  for (Lands lands : {Lands::BeforeReport, Lands::WhileSettingCounts, Lands::AfterReport, Lands::Never}) {
    SCOPED_TRACE(int(lands));
    bool paused = false;
    std::string tooltip = "Kestrune";
    // What TogglePause does: the flag first, then the listener's tooltip.
    auto togglePause = [&] {
      paused = true;
      tooltip = pausedTooltip();
    };
    // The worst order: the whole toggle runs between the report's look at
    // the flag and its tooltip taking effect.
    auto set = [&](std::string t) {
      if (lands == Lands::WhileSettingCounts && !paused) togglePause();
      tooltip = std::move(t);
    };
    if (lands == Lands::BeforeReport) togglePause();
    showCounts({1250, 88394956}, [&] { return paused; }, set);
    if (lands == Lands::AfterReport) togglePause();
    EXPECT_EQ(tooltip, paused ? "Kestrune - Pausiert" : "Kestrune - 1250 Screenshots | DB: 84.3 MB");
    EXPECT_EQ(paused, lands != Lands::Never);
  }
}

// Presses until the dispatcher has acted on one more event: a press that
// lands while the previous action is still finishing is dropped by design,
// so it is made again.
void deliver(Dispatcher& d, Event e, std::mutex& mu, const std::vector<Event>& seen, size_t before) {
  for (;;) {
    {
      std::lock_guard lk(mu);
      if (seen.size() > before) return;
    }
    d.press(e);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(TrayDispatcher, EachEventReachesItsActionAndQuitEnds) {
  std::vector<Event> seen;
  std::mutex mu;
  Dispatcher d([&](Event e) {
    std::lock_guard lk(mu);
    seen.push_back(e);
    return e != Event::Quit;
  });
  std::thread t([&] { d.run(); });
  const std::vector<Event> order = {Event::Settings, Event::Logs,   Event::Gallery, Event::Statistics,
                                    Event::Pause,    Event::Hotkey, Event::Zip,     Event::Quit};
  for (size_t i = 0; i < order.size(); ++i) {
    deliver(d, order[i], mu, seen, i);
  }
  t.join();
  EXPECT_EQ(seen, order);
  // Over: later presses are dropped.
  d.press(Event::Settings);
  EXPECT_EQ(seen, order);
}

TEST(TrayDispatcher, ClicksWhileBusyAreDroppedHotkeyPressIsKept) {
  std::vector<Event> seen;
  std::mutex mu;
  std::condition_variable cv;
  bool busy = false, release = false;
  Dispatcher d([&](Event e) {
    std::unique_lock lk(mu);
    seen.push_back(e);
    if (e == Event::Zip) {
      busy = true;
      cv.notify_all();
      cv.wait(lk, [&] { return release; });
    }
    cv.notify_all();
    return e != Event::Quit;
  });
  std::thread t([&] { d.run(); });
  d.press(Event::Zip);
  {
    std::unique_lock lk(mu);
    cv.wait(lk, [&] { return busy; });
  }
  // While the action runs: a click and two hotkey presses (the second one
  // finds one pending and is dropped).
  d.press(Event::Settings);
  d.press(Event::Hotkey);
  d.press(Event::Hotkey);
  {
    std::lock_guard lk(mu);
    release = true;
  }
  cv.notify_all();
  {
    std::unique_lock lk(mu);
    cv.wait(lk, [&] { return seen.size() == 2; });
  }
  deliver(d, Event::Quit, mu, seen, 2);
  t.join();
  EXPECT_EQ(seen, (std::vector<Event>{Event::Zip, Event::Hotkey, Event::Quit}));
}

// Quitting from outside: a stop request or close() ends run() after the
// action in progress; what still waits is dropped.
TEST(TrayDispatcher, StopEndsTheRunAfterTheActionInProgress) {
  for (bool byStop : {true, false}) {
    SCOPED_TRACE(byStop ? "stop request" : "close");
    std::vector<Event> seen;
    std::mutex mu;
    std::condition_variable cv;
    bool inside = false, release = false;
    Dispatcher d([&](Event e) {
      std::unique_lock lk(mu);
      seen.push_back(e);
      inside = true;
      cv.notify_all();
      cv.wait(lk, [&] { return release; });
      return true;
    });
    std::jthread t([&](std::stop_token stop) { d.run(std::move(stop)); });
    d.press(Event::Pause);
    {
      std::unique_lock lk(mu);
      cv.wait(lk, [&] { return inside; });
    }
    d.press(Event::Hotkey);  // waits behind the pause
    if (byStop) {
      t.request_stop();
    } else {
      d.close();
    }
    {
      std::lock_guard lk(mu);
      release = true;
    }
    cv.notify_all();
    t.join();
    EXPECT_EQ(seen, std::vector<Event>{Event::Pause});
  }
}

}  // namespace
}  // namespace kestrune::traymenu
