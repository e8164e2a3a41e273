// The real program on a virtual desktop of its own (two monitors, openbox,
// D-Bus, trayer): start-up failures, the single-instance guard, recording,
// the tray menu, the hotkey, the ZIP export and the ways to quit.
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "db/db.h"
#include "support/program.h"
#include "support/raw_db.h"
#include "support/xdesk.h"

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using namespace kestrune::testing;
using namespace std::chrono_literals;

std::string integrity(const fs::path& dbPath) {
  Db db(dbPath);
  auto r = db.rows("PRAGMA integrity_check");
  return r.empty() ? "no answer" : r[0][0];
}

// The size of a JPEG as ImageMagick decodes it, "WxH".
std::string jpegSize(const std::string& jpeg, const fs::path& scratch) {
  writeFile(scratch, jpeg);
  auto out = sh("identify -format %wx%h " + scratch.string());
  return out ? *out : "undecodable";
}

// The window of a start-up error: a dialog titled "Kestrune" (stderr goes to
// a file here, not a terminal). Closed with Return; false when none came.
bool closeStartErrorDialog() {
  std::string id;
  const bool shown = eventually([&] {
    auto out = sh("xdotool search --onlyvisible --name '^Kestrune$'");
    if (!out || out->empty()) return false;
    id = out->substr(0, out->find('\n'));
    return true;
  });
  return shown && sh("xdotool windowactivate --sync " + id + " key Return").has_value();
}

class E2E : public ProgramSuite {
 protected:
  fs::path workDir(const std::string& name) {
    fs::path d = root_ / name;
    fs::create_directories(d);
    return d;
  }

  // Waits until the program has stored at least n screenshots.
  static bool storedAtLeast(const fs::path& dbPath, int64_t n) {
    return eventually([&] { return fs::exists(dbPath) && Db(dbPath).count("SELECT COUNT(*) FROM screenshots") >= n; },
                      20s);
  }

};

TEST_F(E2E, StartupFailuresEndBeforeTouchingTheOutputDirectory) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string config;  // config.yaml, when not empty
    int status;
    std::vector<std::string> stderrHas;
  };
  const std::vector<Case> cases = {
      {"help", {"-h"}, "", 0, {"-config", "Pfad zur Konfigurationsdatei", "-interval"}},
      {"help-long", {"-help"}, "", 0, {"Intervall in Sekunden (ueberschreibt config)"}},
      {"unknown-option", {"-bogus"}, "", 2, {"unbekannte Option: -bogus", "Pfad zur Konfigurationsdatei"}},
      {"interval-word", {"-interval", "zwei"}, "", 2, {"ungueltiger Wert \"zwei\"", "-interval"}},
      {"config-syntax", {}, "interval_seconds: [1\n", 1, {"config laden: "}},
      {"config-repeated-key", {}, "jpeg_quality: 70\njpeg_quality: 80\n", 1, {"config laden: "}},
      {"config-word-interval", {}, "interval_seconds: zwei\n", 1, {"config laden: "}},
      {"config-other-path", {"-config", "bad.yaml"}, "", 1, {"config laden: "}},
      {"output-under-file", {}, "output_dir: blocker/out\n", 1, {"datenbank oeffnen: "}},
      // Values that cannot work are refused like the unreadable ones.
      {"config-monitor-below-0", {}, "monitors: [-1]\n", 1, {"config laden: ", "monitors: -1 is no display number"}},
      {"config-nan-threshold", {}, "change_threshold: .nan\n", 1, {"config laden: ", "change_threshold: not a"}},
      {"interval-beyond-clocks", {"-interval", "9223372036854775807"}, "", 2, {"hoechstens 3153600000 Sekunden"}},
      {"config-fifo", {"-config", "fifo.yaml"}, "", 1, {"config laden: ", "not a regular file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path dir = workDir(c.name);
    if (!c.config.empty()) writeFile(dir / "config.yaml", c.config);
    if (std::string(c.name) == "config-other-path") writeFile(dir / "bad.yaml", "output_dir: [\n");
    if (std::string(c.name) == "output-under-file") writeFile(dir / "blocker", "a regular file\n");
    if (std::string(c.name) == "config-fifo") {
      ASSERT_EQ(::mkfifo((dir / "fifo.yaml").c_str(), 0600), 0);
    }
    auto before = listDir(dir);
    Program p(dir, c.args);
    // A failure waits in a dialog until it is closed; help does not ask.
    if (c.status != 0) {
      EXPECT_TRUE(closeStartErrorDialog()) << "no dialog for the failed start";
    }
    ASSERT_EQ(p.wait(), c.status);
    std::string err = p.stderrText();
    for (const auto& want : c.stderrHas) EXPECT_NE(err.find(want), std::string::npos) << err;
    EXPECT_EQ(listDir(dir), before) << "a failed start must leave the directory as it was";
  }
}

TEST_F(E2E, RecordsStaticScreenOnceThenTheNewWindowAndAnswersASecondStart) {
  fs::path dir = workDir("record");
  writeFile(dir / "config.yaml", "interval_seconds: 5\n");  // -interval overrides it
  // It opens its window: the GL driver, unloaded when the window closes,
  // leaves blocks behind that no suppression can name (as in the window
  // tests), so no leak check at its end.
  Program p(dir, {"-interval", "1"}, {"LSAN_OPTIONS=detect_leaks=0"});
  fs::path dbPath = dir / "screenshots" / "recorder.db";
  fs::path logPath = dir / "screenshots" / "session-recorder.log";
  ASSERT_TRUE(storedAtLeast(dbPath, 1)) << p.stderrText();

  // The static screen: later ticks find no change on either monitor.
  ASSERT_TRUE(eventually([&] {
    std::string log = readFile(logPath);
    return log.find("Mon 0: keine Aenderung (RMSE 0.00)") != std::string::npos &&
           log.find("Mon 1: keine Aenderung (RMSE 0.00)") != std::string::npos;
  }, 15s)) << readFile(logPath);
  {
    Db db(dbPath);
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM sessions"), 1);
    EXPECT_EQ(db.count("SELECT COUNT(*) FROM screenshots"), 1);
    auto row = db.rows("SELECT monitor_count, width, height FROM screenshots");
    EXPECT_EQ(row[0], (std::vector<std::string>{"2", "3200", "1080"}));
    EXPECT_EQ(jpegSize(db.blob("SELECT jpeg_data FROM screenshots"), root_ / "shot.jpg"), "3200x1080");
  }
  // Every line in the file format: "[YYYY-MM-DD HH:MM:SS.mmm] message".
  std::istringstream lines(readFile(logPath));
  std::string line;
  int n = 0;
  while (std::getline(lines, line)) {
    ++n;
    ASSERT_GE(line.size(), 26u) << line;
    EXPECT_EQ(line[0], '[');
    EXPECT_EQ(line.substr(24, 2), "] ") << line;
    EXPECT_EQ(line[11], ' ');
    EXPECT_EQ(line[20], '.');
  }
  EXPECT_GE(n, 3);

  // A visible change on the left monitor: one more row, naming the window.
  sh("xterm -T KestruneProbe -geometry 60x10+200+200 -e sleep 60 >/dev/null 2>&1 &");
  ASSERT_TRUE(eventually([&] {
    return Db(dbPath).count("SELECT COUNT(*) FROM screenshots WHERE window_title = 'KestruneProbe' AND "
                            "process_name = 'xterm'") >= 1;
  }, 15s)) << readFile(logPath);
  sh("pkill -f 'xterm -T KestruneProbe'");

  // A second start, with or without options, ends at once and touches
  // nothing; the first opens its window (its gallery) in answer.
  EXPECT_FALSE(sh("xdotool search --onlyvisible --name '^Kestrune$'")) << "a window before any second start";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"-h"}, {"-bogus"}, {"-config", "x.yaml"}}) {
    fs::path other = workDir("second" + std::to_string(args.size()) + (args.empty() ? "" : args[0]));
    Program second(other, args);
    EXPECT_EQ(second.wait(10s), 0);
    EXPECT_EQ(second.stderrText(), "");
    EXPECT_TRUE(fs::is_empty(other));
  }
  EXPECT_TRUE(eventually([] { return sh("xdotool search --onlyvisible --name '^Kestrune$'").has_value(); }, 30s))
      << "the first instance did not open its window";

  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(), 0);
  EXPECT_EQ(integrity(dbPath), "ok");
}

TEST_F(E2E, WithoutStitchingEachChangedTickStoresOneRowPerMonitor) {
  fs::path dir = workDir("apart");
  writeFile(dir / "config.yaml", "interval_seconds: 1\nstitch_monitors: false\noutput_dir: apart-out\n");
  Program p(dir, {});
  fs::path dbPath = dir / "apart-out" / "recorder.db";
  ASSERT_TRUE(storedAtLeast(dbPath, 2)) << p.stderrText();
  sh("xterm -T KestruneApart -geometry 60x10+2200+300 -e sleep 60 >/dev/null 2>&1 &");
  ASSERT_TRUE(eventually([&] { return Db(dbPath).count("SELECT COUNT(*) FROM screenshots") >= 4; }, 15s));
  sh("pkill -f 'xterm -T KestruneApart'");
  p.signal(SIGINT);
  EXPECT_EQ(p.wait(), 0);

  Db db(dbPath);
  // Every tick that stored, stored both monitors at the same capture time.
  auto ticks = db.rows(
      "SELECT COUNT(*), GROUP_CONCAT(width || 'x' || height || ':' || monitor_count, ' '), "
      "COUNT(DISTINCT window_title) FROM screenshots GROUP BY captured_at ORDER BY captured_at");
  ASSERT_GE(ticks.size(), 2u);
  for (const auto& t : ticks) {
    EXPECT_EQ(t[0], "2");
    EXPECT_EQ(t[1], "1920x1080:1 1280x1024:1");
    EXPECT_EQ(t[2], "1");
  }
  EXPECT_EQ(integrity(dbPath), "ok");
}

// An xterm whose title holds an excluded word in front: no row and one log
// line, never its title; another window in front: rows again.
TEST_F(E2E, ExcludedWindowInFrontIsNotRecorded) {
  fs::path dir = workDir("exclude");
  writeFile(dir / "config.yaml", "interval_seconds: 1\nexclude_titles:\n    - geheim\n");
  Program p(dir, {});
  fs::path dbPath = dir / "screenshots" / "recorder.db";
  fs::path logPath = dir / "screenshots" / "session-recorder.log";
  ASSERT_TRUE(storedAtLeast(dbPath, 1)) << p.stderrText();

  sh("xterm -T KestruneGEHEIM -geometry 60x10+300+300 -e sleep 60 >/dev/null 2>&1 &");
  ASSERT_TRUE(eventually([&] { return readFile(logPath).find("Ausgeschlossen: Fenstertitel") != std::string::npos; },
                         15s))
      << readFile(logPath);
  // A few ticks with it in front: no row, no second line.
  const int64_t before = Db(dbPath).count("SELECT COUNT(*) FROM screenshots");
  std::this_thread::sleep_for(4s);
  EXPECT_EQ(Db(dbPath).count("SELECT COUNT(*) FROM screenshots"), before);

  sh("xterm -T KestruneOffen -geometry 60x10+900+300 -e sleep 60 >/dev/null 2>&1 &");
  ASSERT_TRUE(eventually([&] {
    return Db(dbPath).count("SELECT COUNT(*) FROM screenshots WHERE window_title = 'KestruneOffen'") >= 1;
  }, 15s)) << readFile(logPath);
  sh("pkill -f 'xterm -T KestruneGEHEIM'");
  sh("pkill -f 'xterm -T KestruneOffen'");
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(), 0);

  const std::string log = readFile(logPath);
  size_t lines = 0;
  for (size_t at = log.find("Ausgeschlossen: "); at != std::string::npos; at = log.find("Ausgeschlossen: ", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 1u) << log;
  EXPECT_EQ(log.find("GEHEIM"), std::string::npos) << "the title never reaches the log";
  EXPECT_EQ(Db(dbPath).count("SELECT COUNT(*) FROM screenshots WHERE window_title LIKE '%GEHEIM%'"), 0);
}

// A word shown only inside an xterm, in no title: after recording, the
// search finds the shots that showed it by their screen text.
TEST_F(E2E, AWordOnlyOnScreenIsFoundBySearch) {
  fs::path dir = workDir("text");
  writeFile(dir / "config.yaml", "interval_seconds: 1\n");
  Program p(dir, {});
  fs::path dbPath = dir / "screenshots" / "recorder.db";
  ASSERT_TRUE(storedAtLeast(dbPath, 1)) << p.stderrText();
  sh("xterm -T KestruneText -fa 'DejaVu Sans Mono' -fs 12 -geometry 40x6+200+200 "
     "-e sh -c 'echo Zitronenfalter Quittengelee; sleep 120' >/dev/null 2>&1 &");
  ASSERT_TRUE(eventually([&] {
    return Db(dbPath).count("SELECT COUNT(*) FROM screenshots WHERE window_title = 'KestruneText'") >= 1;
  }, 15s));
  // The worker runs at idle priority: on a busy test machine it gets its turn late.
  const bool read = eventually([&] {
    return Db(dbPath).count("SELECT COUNT(*) FROM screenshots s WHERE window_title = 'KestruneText' AND "
                            "NOT EXISTS (SELECT 1 FROM text_pending t WHERE t.shot_id = s.id)") >= 1;
  }, 240s, 500ms);
  sh("pkill -f 'xterm -T KestruneText'");
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(), 0);
  ASSERT_TRUE(read) << readFile(dir / "screenshots" / "session-recorder.log");

  ASSERT_TRUE(db::Open((dir / "screenshots").string()));
  for (const char* word : {"Zitronenfalter", "quittengelee", "ZITRONEN"}) {
    auto found = db::ListFiltered(word);
    ASSERT_TRUE(found) << found.error().text();
    EXPECT_FALSE(found->empty()) << word;
    for (const auto& s : *found) EXPECT_EQ(s.WindowTitle.find("Zitronen"), std::string::npos);
  }
  auto none = db::ListFiltered("Apfelstrudelwagen");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  db::Close();
  EXPECT_EQ(integrity(dbPath), "ok");
}

// A storage limit of 3 MiB on a screen that changes every second: the
// oldest shots go as the new ones come, and the stored bytes stay under the
// limit but for the newest shots. Half a minute, not the five of a
// soak: the deletion runs after every few ticks, so each of its steps is
// seen many times over.
TEST_F(E2E, StorageLimitKeepsTheStoredBytesUnderIt) {
  fs::path dir = workDir("budget");
  constexpr int64_t kLimit = 3 << 20;
  // Every tick stores (threshold 0), whatever the terminal shows.
  writeFile(dir / "config.yaml", "interval_seconds: 1\nchange_threshold: 0\nstorage_limit_gb: 0.0029296875\n");  // 3 MiB
  Program p(dir, {});
  fs::path dbPath = dir / "screenshots" / "recorder.db";
  fs::path logPath = dir / "screenshots" / "session-recorder.log";
  ASSERT_TRUE(storedAtLeast(dbPath, 1)) << p.stderrText();
  sh("xterm -T KestruneBudget -geometry 200x60+0+0 -e sh -c 'while :; do ls -lR /usr/share; done' "
     ">/dev/null 2>&1 &");
  int64_t largestShot = 0;
  int64_t trims = 0;
  ASSERT_TRUE(eventually([&] {
    Db db(dbPath);
    largestShot = std::max(largestShot, db.count("SELECT COALESCE(MAX(LENGTH(jpeg_data)), 0) FROM screenshots"));
    const int64_t bytes = db.count("SELECT COALESCE(SUM(LENGTH(jpeg_data)), 0) FROM screenshots");
    // Above the limit only by the shot that crossed it and one stored while
    // the deletion ran.
    EXPECT_LE(bytes, kLimit + 2 * largestShot);
    std::string log = readFile(logPath);
    trims = 0;
    for (size_t at = log.find("Speicherlimit erreicht: "); at != std::string::npos;
         at = log.find("Speicherlimit erreicht: ", at + 1)) {
      ++trims;
    }
    return trims >= 5;
  }, 60s)) << readFile(logPath);
  sh("pkill -f 'xterm -T KestruneBudget'");
  p.signal(SIGTERM);
  EXPECT_EQ(p.wait(), 0);

  Db db(dbPath);
  EXPECT_LE(db.count("SELECT COALESCE(SUM(LENGTH(jpeg_data)), 0) FROM screenshots"), kLimit + 2 * largestShot);
  EXPECT_EQ(db.count("SELECT bytes FROM screenshot_totals"),
            db.count("SELECT COALESCE(SUM(LENGTH(jpeg_data)), 0) FROM screenshots"));
  EXPECT_EQ(integrity(dbPath), "ok");
}

TEST_F(E2E, RetentionRunsRightAtStart) {
  fs::path dir = workDir("retention");
  fs::path dbPath = dir / "screenshots" / "recorder.db";
  writeFile(dir / "config.yaml", "interval_seconds: 1\nretention_days: 0\n");
  {
    Program first(dir, {});
    ASSERT_TRUE(storedAtLeast(dbPath, 1)) << first.stderrText();
    first.signal(SIGTERM);
    ASSERT_EQ(first.wait(), 0);
  }
  // Age the stored shot by 30 days, then start with a retention of 7 days.
  RawDb(dbPath.string()).exec("UPDATE screenshots SET captured_at = captured_at - 30 * 86400000");
  writeFile(dir / "config.yaml", "interval_seconds: 1\nretention_days: 7\n");
  Program second(dir, {});
  EXPECT_TRUE(eventually([&] {
    return readFile(dir / "screenshots" / "session-recorder.log").find("Retention: 1 Screenshots geloescht") !=
           std::string::npos;
  })) << readFile(dir / "screenshots" / "session-recorder.log");
  EXPECT_TRUE(eventually([&] {
    return Db(dbPath).count("SELECT COUNT(*) FROM screenshots WHERE captured_at < strftime('%s','now','-7 days') * 1000") ==
           0;
  }));
  second.signal(SIGTERM);
  EXPECT_EQ(second.wait(), 0);
}

TEST_F(E2E, TrayMenuPausesExportsAndQuits) {
  fs::path dir = workDir("tray");
  writeFile(dir / "config.yaml", "interval_seconds: 1\n");
  Program p(dir, {});
  fs::path out = dir / "screenshots";
  fs::path logPath = out / "session-recorder.log";
  ASSERT_TRUE(storedAtLeast(out / "recorder.db", 1)) << p.stderrText();

  std::optional<Box> icon;
  ASSERT_TRUE(eventually([&] {
    icon = trayBox();
    return icon && countNear(grabRgb(*icon), kRed) > 10;
  })) << "the recording icon never showed in the tray";
  const char* bin = std::getenv("KESTRUNE_BINARY_DIR");
  std::string shots = bin ? bin : root_.string();
  grabRgb({0, 0, 400, 80}, shots + "/e2e_tray_recording.png");

  // Picks the menu entry with the title ("" just opens the menu).
  auto choose = [&](std::string_view title, const std::string& shot = "") {
    ASSERT_TRUE(pickTrayEntry(*icon, title, shot.empty() ? "" : shots + "/" + shot)) << title;
  };
  auto logHas = [&](const std::string& text, int times = 1) {
    return eventually([&] {
      std::string log = readFile(logPath);
      int n = 0;
      for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
      return n >= times;
    });
  };
  auto iconShows = [&](uint32_t colour, uint32_t other) {
    return eventually([&] {
      auto px = grabRgb(*icon);
      return countNear(px, colour) > 10 && countNear(px, other) == 0;
    });
  };

  choose("Pausieren", "e2e_tray_menu.png");
  EXPECT_TRUE(logHas("Aufnahme pausiert"));
  EXPECT_TRUE(iconShows(kAmber, kRed)) << "paused icon";
  grabRgb({0, 0, 400, 80}, shots + "/e2e_tray_paused.png");
  choose("", "e2e_tray_menu_paused.png");  // just look: "Fortsetzen" and "Pausiert"
  sh("xdotool key Escape");

  // Ctrl+Shift+R toggles back, like the menu item.
  sh("xdotool key ctrl+shift+r");
  EXPECT_TRUE(logHas("Aufnahme fortgesetzt"));
  EXPECT_TRUE(iconShows(kRed, kAmber)) << "recording icon after the hotkey";
  choose("", "e2e_tray_menu_resumed.png");  // just look: the menu says "Pausieren" again
  sh("xdotool key Escape");

  // "ZIP exportieren": an archive that unzip accepts.
  choose("ZIP exportieren");
  std::string zipName;
  ASSERT_TRUE(eventually([&] {
    for (const auto& e : fs::directory_iterator(out)) {
      std::string n = e.path().filename();
      if (n.starts_with("export_") && n.ends_with(".zip") && sh("unzip -tq " + e.path().string())) {
        zipName = e.path();
        return true;
      }
    }
    return false;
  }, 20s)) << readFile(logPath);

  // "Beenden".
  choose("Beenden");
  EXPECT_EQ(p.wait(), 0);
  EXPECT_EQ(integrity(out / "recorder.db"), "ok");
  EXPECT_TRUE(eventually([&] {
    auto box = trayBox();
    return !box || (countNear(grabRgb(*box), kRed) == 0 && countNear(grabRgb(*box), kAmber) == 0);
  })) << "the icon stayed after quitting";
}

// Names in a directory that start with a prefix.
std::vector<std::string> namesStarting(const fs::path& dir, const std::string& prefix) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    std::string n = e.path().filename();
    if (n.starts_with(prefix)) out.push_back(n);
  }
  return out;
}

TEST_F(E2E, LosingTheXServerEndsTheProgramCleanly) {
  // A display of its own that this test may kill.
  int n = 150 + int(getpid() % 50);
  std::string display = ":" + std::to_string(n);
  pid_t xvfb = fork();
  if (xvfb == 0) {
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp", nullptr);
    _exit(127);
  }
  ASSERT_TRUE(eventually([&] { return sh("DISPLAY=" + display + " xdpyinfo").has_value(); }));
  fs::path dir = workDir("xloss");
  fs::path tmp = workDir("xloss-tmp");
  fs::path logPath = dir / "screenshots" / "session-recorder.log";
  writeFile(dir / "config.yaml", "interval_seconds: 1\n");
  const std::vector<std::string> env = {"DISPLAY=" + display, "TMPDIR=" + tmp.string()};

  // Runs killed with SIGKILL leave one icon folder per user, not one each.
  for (int run = 0; run < 2; ++run) {
    Program killed(dir, {}, env);
    ASSERT_TRUE(storedAtLeast(dir / "screenshots" / "recorder.db", run + 1)) << killed.stderrText();
    killed.signal(SIGKILL);
    killed.wait();
  }
  EXPECT_EQ(namesStarting(runtime_, "kestrune-tray"), std::vector<std::string>{"kestrune-tray"});

  Program p(dir, {}, env);
  ASSERT_TRUE(storedAtLeast(dir / "screenshots" / "recorder.db", 3)) << p.stderrText();
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
  EXPECT_EQ(p.wait(), 0) << p.stderrText();
  EXPECT_EQ(integrity(dir / "screenshots" / "recorder.db"), "ok");
  // One line says why the program ended; its icon folder went with it.
  const std::string log = readFile(logPath);
  const std::string lost = "] Verbindung zum Display verloren\n";
  EXPECT_NE(log.find(lost), std::string::npos) << log;
  EXPECT_EQ(log.find(lost), log.rfind(lost)) << log;
  EXPECT_EQ(namesStarting(runtime_, "kestrune-tray"), std::vector<std::string>{});
  EXPECT_EQ(namesStarting(tmp, "kestrune-tray"), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestrune
