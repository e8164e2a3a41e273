// Recognition over desk work with real programs on the virtual desktop: an
// xterm being typed in (German and English), a page in Chromium scrolled
// while it is read, a long list in less stepped through line by line, and
// reading pauses; a clock ticks in a corner all the while. Frames of the
// 1920x1080 monitor are taken with the program's own grab, judged by its
// change detection at the default threshold and stored as its JPEGs
// (quality 50); each tick stands for 5 s and is taken without waiting.
// The stored shots are then read three ways: only what changed since the
// last read image; that, following scrolled pages; and that, compared with
// the closest of the last four screens read (the worker's way); and a
// sample of them whole. With the argument "quick", the worker's way only;
// with "detail", that and each shot's cost.
// With --shots=DIR the stored shots are kept in DIR, and read from there
// instead of recording when it holds them.
// Prints recognition CPU-s per hour and share of a core, the share of pixels
// read per stored shot, and the words of the incremental text against a
// whole read of the same shot; the physical reference is reading every
// stored shot whole.
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "capture/change.h"
#include "capture/clock.h"
#include "capture/jpeg.h"
#include "ocr/decode.h"
#include "ocr/engine.h"
#include "ocr/read.h"
#include "platform/screen.h"
#include "support/shell.h"

using namespace kestrune;
using namespace std::chrono;
using testing::sh;

namespace {

constexpr int kTicks = 240;  // twenty minutes at 5 s
constexpr int kCycle = 60;   // five minutes: typing, scrolling, a list, reading
constexpr int kInterval = 5;
constexpr double kThreshold = 4.0;
constexpr int kQuality = 50;
constexpr int W = 1920, H = 1080;

double threadCpu() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::vector<std::string> pids;
void start(const std::string& cmd) {
  if (auto pid = sh(cmd + " >/dev/null 2>&1 & echo $!")) pids.push_back(pid->substr(0, pid->find('\n')));
}
void activate(const std::string& name) {
  sh("xdotool search --onlyvisible --name '" + name + "' windowactivate --sync windowraise");
}

const char* const kGerman[] = {
    "Sehr geehrte Damen und Herren, vielen Dank fuer Ihre Anfrage vom letzten Montag. Die Lieferung der bestellten "
    "Ersatzteile verzoegert sich leider um etwa zwei Wochen, da unser Zulieferer Schwierigkeiten mit der Produktion hat.",
    "Die Systemeinstellungen finden Sie im Menue Extras unter Optionen. Dort koennen Sie die Sprache, das Farbschema "
    "und die Schriftgroesse anpassen. Aenderungen werden sofort wirksam und bleiben nach einem Neustart erhalten.",
    "Die Rechnung erhalten Sie wie gewohnt nach Eingang der Ware. Bei Rueckfragen wenden Sie sich bitte an unseren "
    "Kundendienst unter der bekannten Telefonnummer. Mit freundlichen Gruessen aus Hamburg.",
    "Im dritten Quartal stieg der Umsatz der Abteilung Vertrieb um zwoelf Prozent, waehrend die Kosten fuer Reisen "
    "und Schulungen gesenkt wurden. Die Planung fuer das naechste Jahr wird in der Besprechung am Donnerstag vorgestellt.",
};

std::vector<std::string> paragraphs(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  std::string para, line;
  while (std::getline(in, line)) {
    const bool blank = line.find_first_not_of(" \t") == std::string::npos;
    if (blank) {
      if (!para.empty()) out.push_back(para);
      para.clear();
      continue;
    }
    if (!para.empty()) para += ' ';
    para += line.substr(line.find_first_not_of(" \t"));
  }
  if (!para.empty()) out.push_back(para);
  return out;
}

// Only characters xdotool types without quoting.
std::string typeable(const std::string& s) {
  std::string out;
  for (char c : s)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == ',' || c == '.') out += c;
  return out;
}

std::string htmlEscape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else out += c;
  }
  return out;
}

std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> out;
  std::string w;
  for (char c : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else if (!w.empty()) {
      out.push_back(w);
      w.clear();
    }
  }
  return out;
}

// The share of the words of `whole` also in `part` (as a multiset).
double agreement(const std::string& whole, const std::string& part) {
  std::multiset<std::string> seen;
  for (auto& w : wordsOf(part)) seen.insert(w);
  const auto want = wordsOf(whole);
  int hit = 0;
  for (const auto& w : want) {
    if (auto it = seen.find(w); it != seen.end()) {
      ++hit;
      seen.erase(it);
    }
  }
  return want.empty() ? 1 : static_cast<double>(hit) / static_cast<double>(want.size());
}

struct Pass {
  double cpu = 0, worst = 0, pixelShare = 0;
  int shifts = 0;
  std::vector<std::string> texts;
};

// Without `recent`, only the last read image is compared with (as before
// the worker kept the screens it switched between).
// With `ticks`, each shot's cost is printed.
Pass readAll(ocr::Engine& e, const std::vector<std::vector<uint8_t>>& shots, bool followMoves, bool recent,
             const std::vector<int>* ticks = nullptr) {
  Pass p;
  size_t i = 0;
  ocr::RecentImages kept;
  ocr::Seen last;
  bool have = false;
  for (const auto& jpeg : shots) {
    const double c0 = threadCpu();
    auto img = ocr::DecodeGray(jpeg);
    if (!img) continue;
    ocr::ReadFigures f;
    const ocr::Seen* prev = recent ? kept.Closest(*img) : have ? &last : nullptr;
    auto text = ocr::ReadChanged(e, *img, prev, {}, &f, followMoves);
    const double spent = threadCpu() - c0;
    if (!text) continue;
    p.cpu += spent;
    p.worst = std::max(p.worst, spent);
    p.pixelShare += static_cast<double>(f.pixelsRead) / (double{W} * H);
    p.shifts += f.shifts;
    p.texts.push_back(text->Text);
    if (ticks)
      std::printf("tick %3d phase %2d: %.3f CPU-s, %.1f %% read in %d regions, %zu words\n", (*ticks)[i],
                  (*ticks)[i] % kCycle, spent, 100.0 * static_cast<double>(f.pixelsRead) / (double{W} * H), f.regions,
                  text->Words.size());
    ++i;
    if (recent) {
      const bool same = f.sameScreen(*img);
      kept.Keep(prev, ocr::Seen{std::move(*img), std::move(text->Words)}, same);
    } else {
      last = ocr::Seen{std::move(*img), std::move(text->Words)};
      have = true;
    }
  }
  p.pixelShare /= std::max<double>(1, static_cast<double>(shots.size()));
  return p;
}

struct Recording {
  std::vector<std::vector<uint8_t>> shots;
  std::vector<int> ticks;
};

// Plays the desk work on the virtual desktop and keeps the stored shots.
bool record(Recording& rec) {
  auto screen = platform::NewScreen();
  if (!screen) return false;
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kestrune-desk-replay";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);

  // The page: the licence's paragraphs with German ones between them.
  const auto english = paragraphs("/usr/share/common-licenses/GPL-3");
  {
    std::ofstream page(dir / "page.html");
    page << "<html><head><meta charset='utf-8'><title>ReplayPage</title></head>"
            "<body style='font-family:sans-serif;font-size:15px;max-width:1100px;margin:20px 60px'>";
    for (size_t i = 0; i < english.size(); ++i) {
      page << "<p>" << htmlEscape(english[i]) << "</p>";
      if (i % 3 == 1) page << "<p>" << kGerman[(i / 3) % std::size(kGerman)] << "</p>";
    }
    page << "</body></html>";
  }
  // The list: a mailbox's lines.
  {
    std::ofstream list(dir / "list.txt");
    const char* names[] = {"Anna Schmidt", "Bernd Keller", "Carla Weber", "David Brown", "Eva Fischer",
                           "Frank Mueller", "Grace Miller", "Hans Becker"};
    const char* subjects[] = {"Angebot Fensterbau", "Re: Quartalsbericht", "Rechnung 2024-117", "Build failed on main",
                              "Termin Zahnarzt", "Urlaubsplanung Sommer", "Meeting notes Thursday",
                              "Lieferung verzoegert", "Budget review Q3", "Einladung Betriebsfeier"};
    for (int i = 0; i < 600; ++i) {
      char buf[160];
      std::snprintf(buf, sizeof buf, "%4d  %-16s %-28s %02d.%02d.2024 %02d:%02d  %3d KB", i + 1, names[(i * 5) % 8],
                    subjects[(i * 7 + i / 8) % 10], 1 + i % 28, 1 + (i / 28) % 12, 7 + i % 11, (i * 13) % 60,
                    4 + (i * 37) % 400);
      list << buf << '\n';
    }
  }
  std::string typed;
  for (size_t i = 0; i < english.size(); ++i) {
    typed += typeable(english[i]) + "\n";
    if (i % 2 == 0) typed += typeable(kGerman[i / 2 % std::size(kGerman)]) + "\n";
  }

  start("xclock -digital -update 1 -geometry 200x30+1700+1045");
  start("xterm -fa 'DejaVu Sans Mono' -fs 11 -geometry 150x50+0+0 -bc -T ReplayEditor -e cat");
  start("xterm -fa 'DejaVu Sans Mono' -fs 11 -geometry 150x50+0+0 -T ReplayList -e less " + (dir / "list.txt").string());
  start("chromium --no-sandbox --disable-gpu --no-first-run --disable-extensions --disable-smooth-scrolling"
        " --password-store=basic --user-data-dir=" + (dir / "chromium").string() +
        " --window-position=0,0 --window-size=1920,1020 --app=file://" + (dir / "page.html").string());
  std::this_thread::sleep_for(8s);

  // [record]
  capture::ChangeWatch watch;
  Deadline now = capture::SteadyAlike(NowMs());
  size_t at = 0;
  platform::Frame f;
  for (int t = 0; t < kTicks; ++t) {
    const int phase = t % kCycle;
    if (phase == 0) activate("ReplayEditor");
    if (phase == 15 || phase == 45) activate("ReplayPage");
    if (phase == 30) activate("ReplayList");
    if (phase < 15) {  // typing, 3 characters a second
      std::string chunk = typed.substr(at % typed.size(), 15);
      at += chunk.size();
      for (size_t nl; (nl = chunk.find('\n')) != std::string::npos;) {
        if (nl > 0) sh("xdotool type --delay 2 '" + chunk.substr(0, nl) + "'");
        sh("xdotool key Return");
        chunk.erase(0, nl + 1);
      }
      if (!chunk.empty()) sh("xdotool type --delay 2 '" + chunk + "'");
    } else if (phase < 30) {  // reading down a page
      if (phase % 2 == 0) sh("xdotool key --delay 30 Down Down Down");
    } else if (phase < 45) {  // stepping through a list
      if (phase % 3 == 0) sh("xdotool key Down");
    }
    std::this_thread::sleep_for(200ms);
    now += seconds(kInterval);
    if (!(*screen)->Grab({0, 0, W, H}, f)) return false;
    if (watch.look(f, kThreshold, now).change != capture::Change::Changed) continue;
    watch.stored(now);
    auto jpeg = capture::EncodeJPEG(f, kQuality);
    if (!jpeg) return false;
    rec.shots.push_back(std::move(*jpeg));
    rec.ticks.push_back(t);
  }
  for (const std::string& pid : pids) sh("kill " + pid);
  std::filesystem::remove_all(dir);
  return true;
}

// A recording kept in a folder, one JPEG a shot named by its tick, so that
// ways of reading are compared on the same shots.
bool load(const std::filesystem::path& dir, Recording& rec) {
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".jpg") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  for (const auto& p : files) {
    std::ifstream in(p, std::ios::binary);
    rec.shots.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
    rec.ticks.push_back(std::stoi(p.stem().string()));
  }
  return !files.empty();
}

void save(const std::filesystem::path& dir, const Recording& rec) {
  std::filesystem::create_directories(dir);
  for (size_t i = 0; i < rec.shots.size(); ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.jpg", rec.ticks[i]);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(rec.shots[i].data()), static_cast<std::streamsize>(rec.shots[i].size()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string mode;
  std::filesystem::path shotDir;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind("--shots=", 0) == 0) shotDir = a.substr(8);
    else mode = a;
  }
  Recording rec;
  if (shotDir.empty() || !std::filesystem::exists(shotDir) || !load(shotDir, rec)) {
    if (!std::getenv("DISPLAY")) {
      std::printf("ocr_desk_replay: DISPLAY is not set; skipped\n");
      return 0;
    }
    if (!record(rec)) return 1;
    if (!shotDir.empty()) save(shotDir, rec);
  }
  const auto& shots = rec.shots;
  const auto& shotTicks = rec.ticks;
  size_t bytes = 0;
  for (const auto& s : shots) bytes += s.size();
  std::printf("recorded %d ticks (%d min at %d s), %zu stored, %.0f KB a JPEG\n", kTicks, kTicks * kInterval / 60,
              kInterval, shots.size(), static_cast<double>(bytes) / 1024 / static_cast<double>(shots.size()));

  // "regions": where the pixels to read are, per stored shot, without the engine.
  if (mode == "regions") {
    ocr::RecentImages kept;
    for (size_t i = 0; i < shots.size(); ++i) {
      auto img = ocr::DecodeGray(shots[i]);
      if (!img) continue;
      const ocr::Seen* prev = kept.Closest(*img);
      const ocr::ReadPlan plan = ocr::PlanRead(*img, prev);
      int64_t area = 0;
      std::string boxes;
      for (const ocr::Box& r : plan.regions) {
        area += int64_t{r.w} * r.h;
        char box[64];
        std::snprintf(box, sizeof box, " %d,%d+%dx%d", r.x, r.y, r.w, r.h);
        if (int64_t{r.w} * r.h > 20000) boxes += box;
      }
      std::string moves;
      for (const auto& m : plan.shifts) {
        char move[80];
        std::snprintf(move, sizeof move, " dy%d@%d,%d+%dx%d", m.dy, m.area.x, m.area.y, m.area.w, m.area.h);
        moves += move;
      }
      std::printf("tick %3d phase %2d: tiles %d -> %d, %.1f %% read;%s;%s\n", shotTicks[i], shotTicks[i] % kCycle,
                  plan.changedTiles, plan.leftTiles, 100.0 * static_cast<double>(area) / (double{W} * H),
                  moves.c_str(), boxes.c_str());
      kept.Keep(prev, ocr::Seen{std::move(*img), {}}, area * 2 < int64_t{W} * H);
    }
    return 0;
  }

  // [read]
  ocr::RunSingleThreaded();
  auto e = ocr::Engine::Start({"deu", "eng"});
  if (!e) {
    std::printf("engine: %s\n", e.error().text().c_str());
    return 1;
  }
  const double span = double{kTicks} * kInterval, hour = 3600 / span;
  // "quick": the worker's way only.
  const bool quick = mode == "quick" || mode == "detail";
  const Pass before = quick ? Pass{} : readAll(**e, shots, false, false);
  const Pass moved = quick ? Pass{} : readAll(**e, shots, true, false);
  const Pass after = readAll(**e, shots, true, true, mode == "detail" ? &shotTicks : nullptr);
  // Whole reads of every tenth shot: the reference for cost and for the text.
  double wholeCpu = 0, agreeBefore = 0, agreeAfter = 0;
  int samples = 0;
  for (size_t i = 5; i < shots.size() && i < after.texts.size(); i += 10) {
    auto img = ocr::DecodeGray(shots[i]);
    if (!img) continue;
    const double c0 = threadCpu();
    auto whole = ocr::ReadChanged(**e, *img, nullptr);
    wholeCpu += threadCpu() - c0;
    if (!whole) continue;
    if (!quick) agreeBefore += agreement(whole->Text, before.texts[i]);
    agreeAfter += agreement(whole->Text, after.texts[i]);
    if (mode == "detail") {
      std::printf("tick %3d: %.3f of the whole read's words in the incremental text; missing:", shotTicks[i],
                  agreement(whole->Text, after.texts[i]));
      std::multiset<std::string> seen;
      for (auto& w : wordsOf(after.texts[i])) seen.insert(w);
      for (const auto& w : wordsOf(whole->Text)) {
        if (auto it = seen.find(w); it != seen.end()) seen.erase(it);
        else std::printf(" %s", w.c_str());
      }
      std::printf("\n");
    }
    ++samples;
  }
  const double perShotWhole = wholeCpu / std::max(1, samples);
  const auto report = [&](const char* name, const Pass& p) {
    std::printf("%s: %.1f CPU-s per hour = %.2f %% of one core; %.1f %% of pixels read per stored shot;"
                " slowest shot %.2f CPU-s; %d moved areas followed\n",
                name, p.cpu * hour, 100 * p.cpu / span, 100 * p.pixelShare, p.worst, p.shifts);
  };
  if (!quick) {
    report("changed regions", before);
    report("changed regions, scrolled pages followed", moved);
  }
  report("changed regions, scrolled pages followed, the last 4 screens kept", after);
  std::printf("whole shots: %.2f CPU-s a shot = %.2f %% of one core\n", perShotWhole,
              100 * perShotWhole * static_cast<double>(shots.size()) / span);
  std::printf("words of a whole read also in the incremental text (%d shots): %.3f without following, %.3f with\n",
              samples, agreeBefore / std::max(1, samples), agreeAfter / std::max(1, samples));
  std::printf("RATIO recognition cpu: whole shots / the worker's way = %.1f; the worker's way / changed regions only = %.2f\n",
              perShotWhole * static_cast<double>(shots.size()) / after.cpu, quick ? 0.0 : after.cpu / before.cpu);
  return 0;
}
