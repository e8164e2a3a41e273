// Text recognition: figures beside their physical references.
//  - threads: one full-page read on one thread against OpenMP's default team;
//  - recall: German and English pages, light and dark, 9-14 pt in the UI font,
//    against the same pages read whole without inverting dark ones;
//  - replay: twenty minutes of desk work at a 5 s interval (an editor typed
//    in, a page scrolled, a mail list stepped through, reading pauses) built
//    from rendered lines, JPEG round trip included; recognition CPU per hour
//    and share of pixels read, against reading every stored shot whole;
//  - the process's peak resident memory.
#include <sys/resource.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ocr/decode.h"
#include "ocr/engine.h"
#include "ocr/regions.h"
#include "ocr/render.h"

using namespace kestrune;
using namespace kestrune::ocr;

namespace {

// User plus system CPU seconds of the calling thread only, via RUSAGE_THREAD; replay uses it to
// time recognition on this thread.
double threadCpu() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
// CPU seconds of the whole process, so it also counts OpenMP worker threads; threads() uses it to
// compare the default team with one thread.
double processCpu() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
// Parses the kB figure from the VmHWM line of /proc/self/status; stol skips the leading spaces and
// stops at " kB". Returns 0 if the line is missing.
long peakKb() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// Stays within ASCII, so wordsOf's isalnum test keeps each word whole.
const char* kGerman =
    "Sehr geehrte Damen und Herren, vielen Dank fuer Ihre Anfrage vom letzten Montag. Die Lieferung der bestellten "
    "Ersatzteile verzoegert sich leider um etwa zwei Wochen, da unser Zulieferer Schwierigkeiten mit der Produktion "
    "hat. Wir bitten Sie, diese Verzoegerung zu entschuldigen. Die Rechnung erhalten Sie wie gewohnt nach Eingang "
    "der Ware. Bei Rueckfragen wenden Sie sich bitte an unseren Kundendienst unter der bekannten Telefonnummer. "
    "Die Systemeinstellungen finden Sie im Menue Extras unter Optionen. Dort koennen Sie die Sprache, das "
    "Farbschema und die Schriftgroesse anpassen. Aenderungen werden sofort wirksam und bleiben nach einem Neustart "
    "erhalten. Mit freundlichen Gruessen aus Hamburg";
const char* kEnglish =
    "Thank you for your message about the quarterly report. The budget figures for the marketing department were "
    "updated yesterday and the revised spreadsheet is attached to this email. Please review the numbers before "
    "the meeting on Thursday afternoon, especially the travel expenses and the software licences. If anything "
    "looks wrong, leave a comment in the shared document so that we can discuss it together. The build failed "
    "again because the integration tests could not reach the database server. I restarted the service and the "
    "pipeline is green now. Best regards from the operations team in Dublin";

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
// Splits on every non-alphanumeric character and lowercases; the appended space flushes the last
// word, so "Re: Nr. 5" gives re, nr, 5.
std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> out;
  std::string w;
  for (char c : text + " ") {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      w += c;
    } else if (!w.empty()) {
      out.push_back(lower(w));
      w.clear();
    }
  }
  return out;
}

// Renders the text with ImageMagick's convert at a fixed width, letting the caption wrap to set
// the height, adds a 24-pixel border and reads back 8-bit grey PGM from stdout; if the command
// fails the Gray stays empty.
Gray page(const char* text, const testing::Look& look, int width) {
  testing::Look l = look;
  const std::string body = text;
  // caption: wraps to the width, as a window does.
  std::string quoted = "'" + body + "'";
  const std::string cmd = "convert -size " + std::to_string(width) + "x -background '" + l.bg + "' -fill '" + l.fg +
                          "' -font " + l.font + " -density 96 -pointsize " + std::to_string(l.points) + " caption:" +
                          quoted + " -bordercolor '" + l.bg + "' -border 24 -colorspace gray -depth 8 pgm:-";
  auto out = testing::sh(cmd);
  Gray g;
  if (!out) return g;
  std::istringstream in(*out);
  std::string magic;
  int maxval = 0;
  in >> magic >> g.width >> g.height >> maxval;
  // Skips the single whitespace byte after the maximum value; without it the first pixel would be
  // that byte.
  in.get();
  g.pixels.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
  in.read(reinterpret_cast<char*>(g.pixels.data()), static_cast<std::streamsize>(g.pixels.size()));
  return g;
}

// Reads each box cut out of the image, passes the box and image size to MapWords, and collects the
// words; boxes where Read returns nothing are skipped.
std::vector<db::WordBox> readRegions(Engine& e, const Gray& img, const std::vector<Box>& regions) {
  std::vector<db::WordBox> words;
  for (const Box& r : regions) {
    auto found = e.Read(Crop(img, r));
    if (!found) continue;
    auto m = MapWords(*found, r, img.width, img.height);
    words.insert(words.end(), m.begin(), m.end());
  }
  return words;
}

// The whole image read as one box covering it.
std::vector<db::WordBox> readWhole(Engine& e, const Gray& img) {
  auto found = e.Read(img);
  return found ? MapWords(*found, {0, 0, img.width, img.height}, img.width, img.height) : std::vector<db::WordBox>{};
}

// Each wanted word consumes one matching recognised word, so repeats count only as often as they
// were read: "die" wanted three times and read twice gives two hits. An empty text gives 0.
double recall(const char* text, const std::vector<db::WordBox>& words) {
  std::multiset<std::string> seen;
  for (const auto& w : words)
    for (const auto& t : wordsOf(w.Text)) seen.insert(t);
  const auto want = wordsOf(text);
  int hit = 0;
  for (const auto& w : want) {
    if (auto it = seen.find(w); it != seen.end()) {
      ++hit;
      seen.erase(it);
    }
  }
  return want.empty() ? 0 : static_cast<double>(hit) / static_cast<double>(want.size());
}

// Grey JPEG at quality 75, as stored shots go through; if decoding fails the original image is
// returned.
Gray jpegRoundTrip(const Gray& g) {
  tjhandle h = tjInitCompress();
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  tjCompress2(h, g.pixels.data(), g.width, g.width, g.height, TJPF_GRAY, &buf, &size, TJSAMP_GRAY, 75, 0);
  auto back = DecodeGray(std::span<const uint8_t>(buf, size));
  tjFree(buf);
  tjDestroy(h);
  return back ? *back : g;
}

// [threads]
void threads() {
  // One 1200-pixel-wide German page in the default look.
  const Gray img = page(kGerman, {}, 1200);
  // Starts its own engine on a fresh thread, reads once to warm up, then averages wall and process
  // CPU time over three reads.
  auto timeRead = [&](bool single) {
    double wall = 0, cpu = 0;
    std::thread([&] {
      if (single) RunSingleThreaded();
      auto e = Engine::Start({"deu", "eng"});
      if (!e) return;
      (*e)->Read(img);  // warm
      // Process CPU rather than thread CPU, so work on OpenMP threads is counted too.
      const double c0 = processCpu(), w0 = now();
      for (int i = 0; i < 3; ++i) (*e)->Read(img);
      wall = (now() - w0) / 3;
      cpu = (processCpu() - c0) / 3;
    }).join();
    return std::pair(wall, cpu);
  };
  // OpenMP's default first: the limit may outlive the thread that set it.
  const auto [teamWall, teamCpu] = timeRead(false);
  const auto [oneWall, oneCpu] = timeRead(true);
  std::printf("threads: page %dx%d: OpenMP default %.2f s wall %.2f CPU-s, one thread %.2f s wall %.2f CPU-s\n",
              img.width, img.height, teamWall, teamCpu, oneWall, oneCpu);
  std::printf("RATIO threads: default wall / one-thread wall = %.2f, CPU %.2f\n", teamWall / oneWall,
              teamCpu / oneCpu);
}

// [recall]
void recallPages(Engine& e) {
  struct Case {
    const char* lang;
    const char* text;
    bool dark;
    double points;
  };
  // worst starts at 1, the highest possible recall.
  double sum = 0, sumRef = 0, worst = 1;
  int n = 0;
  // 2 languages times 2 themes times 5 sizes gives 20 pages.
  for (const char* lang : {"de", "en"}) {
    for (bool dark : {false, true}) {
      for (double pt : {9.0, 10.0, 11.0, 12.0, 14.0}) {
        const char* text = lang[0] == 'd' ? kGerman : kEnglish;
        testing::Look look = dark ? testing::Look{.fg = "#d4d4d4", .bg = "#1e1e1e", .points = pt}
                                  : testing::Look{.fg = "#202020", .bg = "#ffffff", .points = pt};
        // 900 pixels wide, passed through the JPEG round trip before reading.
        const Gray img = jpegRoundTrip(page(text, look, 900));
        // With no previous image given to ChangedTiles, the grown regions cover what the page
        // holds; ref reads the same image as one box.
        const double r = recall(text, readRegions(e, img, GrowRegions(img, ChangedTiles(img, nullptr))));
        const double ref = recall(text, readWhole(e, img));
        std::printf("recall %s %s %4.1fpt: %.3f (whole page, not inverted: %.3f)\n", lang, dark ? "dark " : "light",
                    pt, r, ref);
        // The comma operator updates all four values in one statement.
        sum += r, sumRef += ref, worst = std::min(worst, r), ++n;
      }
    }
  }
  std::printf("recall mean %.3f, worst %.3f; whole page without inversion %.3f\n", sum / n, worst, sumRef / n);
  // Both sums cover the same n pages, so this also equals the ratio of the means.
  std::printf("RATIO recall: regions / whole page = %.3f\n", sum / sumRef);
}

// [replay]
void replay(Engine& e) {
  // 240 ticks at 5 s give 1200 s, twenty minutes.
  constexpr int W = 1920, H = 1080, kTicks = 240, kInterval = 5;
  const testing::Look code{.fg = "#d4d4d4", .bg = "#1e1e1e", .points = 11, .font = testing::kDejaVuFont};
  // Lines rendered once; frames are put together from them.
  std::vector<Gray> prose, source, mails;
  for (const auto& w : {kGerman, kEnglish}) {
    std::string s = w;
    // Each text is cut into 90-character pieces, each rendered once; the last piece is shorter.
    for (size_t at = 0; at < s.size(); at += 90) prose.push_back(testing::Render(s.substr(at, 90), {.border = 0}));
  }
  const char* codeLines[] = {"int main(int argc, char** argv) {", "  auto cfg = config::Load(path);",
                             "  if (!cfg) return report(cfg.error());", "  for (const auto& shot : shots) {",
                             "    total += shot.bytes;", "  }", "  return 0;", "}"};
  // 8 code lines repeated 6 times give 48 source lines.
  for (int i = 0; i < 6; ++i)
    for (const char* l : codeLines) source.push_back(testing::Render(l, {.fg = code.fg, .bg = code.bg, .points = 11, .font = code.font, .border = 0}));
  const char* senders[] = {"Anna Schmidt    Angebot Fensterbau      09:14", "Bernd Keller    Re: Quartalsbericht     10:02",
                           "Carla Weber     Rechnung 2024-117       11:47", "David Brown     Build failed on main    12:30",
                           "Eva Fischer     Termin Zahnarzt         14:05", "Frank Mueller   Urlaubsplanung Sommer   15:21"};
  // 6 senders repeated 4 times give 24 mail lines.
  for (int i = 0; i < 4; ++i)
    for (const char* s : senders) mails.push_back(testing::Render(s, {.border = 0}));

  auto frame = [&](int tick) {
    Gray f = testing::Blank(W, H, 0xf0);
    // A title bar and a side panel that never change.
    testing::Paste(f, testing::Render("Datei  Bearbeiten  Ansicht  Extras  Hilfe", {.bg = "#f0f0f0", .border = 4}), 8, 4);
    // Ticks 0-23 are block 0, 24-47 block 1 and so on; the cycle repeats every 96 ticks, so 240
    // ticks run it two and a half times.
    const int block = (tick / 24) % 4;  // two minutes each
    const int t = tick % 24;
    if (block == 0) {  // editor, dark, a line typed per shot
      for (int y = 40; y < H; ++y) std::fill_n(&f.pixels[static_cast<size_t>(y) * W + 300], W - 300, uint8_t{0x1e});
      // Starts at 12 lines and adds one per tick, capped at the 48 source lines; at t = 23 it
      // shows 35.
      const int lines = std::min<int>(static_cast<int>(source.size()), 12 + t);
      for (int i = 0; i < lines; ++i) {
        Gray l = source[static_cast<size_t>(i)];
        // The last line shows a third, two thirds or all of its width as tick % 3 is 0, 1 or 2: a
        // 300-pixel line shows 100 at tick % 3 = 0.
        if (i == lines - 1) l.width = std::min(l.width, l.width * ((tick % 3) + 1) / 3);  // the line being typed
        // Shrinking width alone would keep the full line's row stride, so the pixels are copied
        // row by row at the shorter width.
        Gray cut{l.width, l.height, {}};
        for (int y = 0; y < l.height; ++y)
          for (int x = 0; x < l.width; ++x) cut.pixels.push_back(source[static_cast<size_t>(i)].at(x, y));
        testing::Paste(f, cut, 320, 50 + i * 20);
      }
    } else if (block == 1) {  // a page scrolled three lines every other shot
      // Three lines of scroll every two ticks: t 0 and 1 give 0, t 2 and 3 give 3.
      const int off = (t / 2) * 3;
      for (int i = 0; i < 45; ++i) testing::Paste(f, prose[static_cast<size_t>((i + off) % prose.size())], 320, 50 + i * 22);
    } else if (block == 2) {  // a mail list, the selection moving every third shot
      // Moves one line every three ticks; within a 24-tick block sel runs from 0 to 7.
      const int sel = (t / 3) % static_cast<int>(mails.size());
      for (int i = 0; i < static_cast<int>(mails.size()); ++i) {
        // The selected line gets a 24-row grey bar 900 pixels wide starting at x = 300.
        if (i == sel)
          for (int y = 48 + i * 26; y < 48 + i * 26 + 24; ++y)
            std::fill_n(&f.pixels[static_cast<size_t>(y) * W + 300], 900, uint8_t{0xc8});
        testing::Paste(f, mails[static_cast<size_t>(i)], 320, 50 + i * 26);
      }
      for (int i = 0; i < 30; ++i) testing::Paste(f, prose[static_cast<size_t>((i + sel) % prose.size())], 1250, 50 + i * 22);
    } else {  // reading: the same page, nothing changes
      for (int i = 0; i < 45; ++i) testing::Paste(f, prose[static_cast<size_t>(i % prose.size())], 320, 50 + i * 22);
    }
    return f;
  };

  Gray last, lastStored;
  std::vector<db::WordBox> lastWords;
  double cpu = 0, worstCpu = 0, pixels = 0;
  int stored = 0;
  std::vector<Gray> samples;
  for (int tick = 0; tick < kTicks; ++tick) {
    Gray f = jpegRoundTrip(frame(tick));
    // Compared with the last stored shot, not the last frame, so a run of small changes adds up
    // until one is stored; the first tick has nothing to compare with.
    const auto tiles = ChangedTiles(f, lastStored.empty() ? nullptr : &lastStored);
    if (std::count(tiles.begin(), tiles.end(), true) == 0) continue;  // the capture loop drops it
    ++stored;
    // The timing covers region growing, carrying words over, reading and composing.
    const double c0 = threadCpu();
    const auto regions = GrowRegions(f, tiles);
    // The changed tiles and the grown regions together are the boxes passed to CarryOver with the
    // previous shot's words.
    std::vector<Box> gone = TileBoxes(tiles, W, H);
    gone.insert(gone.end(), regions.begin(), regions.end());
    auto words = CarryOver(lastWords, gone, W, H);
    auto fresh = readRegions(e, f, regions);
    words.insert(words.end(), fresh.begin(), fresh.end());
    lastWords = Compose(std::move(words)).Words;
    cpu += threadCpu() - c0;
    worstCpu = std::max(worstCpu, threadCpu() - c0);
    int64_t area = 0;
    for (const Box& r : regions) area += int64_t{r.w} * r.h;
    // Adds the share of the frame read: one 960x540 region adds 0.25. Divided by the stored count
    // when printed.
    pixels += static_cast<double>(area) / (double{W} * H);
    // Samples stored shots 1, 13, 25 and so on for the whole-shot reference.
    if (stored % 12 == 1) samples.push_back(f);
    lastStored = std::move(f);
  }
  double wholeCpu = 0;
  for (const Gray& s : samples) {
    const double c0 = threadCpu();
    // The reference reads all regions of the sample with no previous image, the same path
    // recallPages uses.
    readRegions(e, s, GrowRegions(s, ChangedTiles(s, nullptr)));
    wholeCpu += threadCpu() - c0;
  }
  // The first stored shot is always sampled, so the divisor is at least 1 whenever a shot was
  // stored.
  const double perShotWhole = wholeCpu / static_cast<double>(samples.size());
  const double span = double{kTicks} * kInterval;
  std::printf("replay: %d ticks (%.0f min), %d stored, %.1f %% of pixels read per stored shot\n", kTicks, span / 60,
              stored, 100 * pixels / stored);
  std::printf("replay: recognition %.1f CPU-s = %.2f %% of one core; slowest shot %.2f CPU-s (its latency with a free core)\n",
              cpu, 100 * cpu / span, worstCpu);
  std::printf("replay: reading every stored shot whole: %.2f CPU-s a shot = %.1f %% of one core\n", perShotWhole,
              100 * perShotWhole * stored / span);
  // Estimated whole-shot CPU for every stored shot divided by the CPU actually spent on changed
  // regions.
  std::printf("RATIO replay cpu: whole shots / changed regions = %.1f\n", perShotWhole * stored / cpu);
}

}  // namespace

// With the argument "recall", the recall pages only.
int main(int argc, char** argv) {
  // Any other argument, or none, runs every section.
  const bool recallOnly = argc > 1 && std::string(argv[1]) == "recall";
  if (!recallOnly) threads();
  // Called before Engine::Start, as in threads()'s single-thread case, for the engine that reads
  // the recall pages and the replay.
  RunSingleThreaded();
  auto e = Engine::Start({"deu", "eng"});
  if (!e) {
    std::printf("engine: %s\n", e.error().text().c_str());
    return 1;
  }
  recallPages(**e);
  // VmHWM is a high-water mark, so this covers the engine and everything loaded up to this point.
  std::printf("memory: peak resident %.1f MB after the recall pages (engine deu+eng, one page at a time)\n",
              peakKb() / 1024.0);
  if (recallOnly) return 0;
  // Reuses the engine from the recall pages, so the replay pays no second start-up.
  replay(**e);
  std::printf("memory: peak resident %.1f MB (engine deu+eng, images, bench frames)\n", peakKb() / 1024.0);
  return 0;
}
