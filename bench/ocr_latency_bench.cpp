// The worker on a real database with a free core: how long after a shot is
// stored its text is found by the gallery's search, the process's resident
// memory while the worker reads, and whether that memory goes back once the
// engine has had a minute without work.
//
// The shots are 1920x1080 screens of German and English text (rendered by
// ImageMagick in the UI font, stored as JPEG); each new shot adds a line
// with a word no other shot shows, and the search looks for that word.
// The first shot is read whole (the engine starts for it); the later ones
// only where they changed. The worker runs at normal priority here: on the
// shared machine that measures this the idle priority would measure the
// neighbours. Physical reference: one whole-screen read on this thread.
#include <sys/resource.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "benchdir.h"
#include "db/db.h"
#include "ocr/engine.h"
#include "ocr/read.h"
#include "ocr/system.h"
#include "ocr/render.h"
#include "ocr/worker.h"

using namespace kestrune;
using namespace std::chrono;

namespace {

constexpr int W = 1920, H = 1080;
constexpr int kShots = 8;

long statusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
  return 0;
}
double mb(long kb) { return static_cast<double>(kb) / 1024; }

double threadCpu() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::vector<uint8_t> jpegOf(const ocr::Gray& g) {
  tjhandle h = tjInitCompress();
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  tjCompress2(h, g.pixels.data(), g.width, g.width, g.height, TJPF_GRAY, &buf, &size, TJSAMP_GRAY, 50, 0);
  std::vector<uint8_t> out(buf, buf + size);
  tjFree(buf);
  tjDestroy(h);
  return out;
}

const char* const kLines[] = {
    "Sehr geehrte Damen und Herren, vielen Dank fuer Ihre Anfrage vom letzten Montag.",
    "Die Lieferung der bestellten Ersatzteile verzoegert sich leider um etwa zwei Wochen.",
    "Thank you for your message about the quarterly report and the revised spreadsheet.",
    "Die Systemeinstellungen finden Sie im Menue Extras unter Optionen.",
    "Please review the numbers before the meeting on Thursday afternoon.",
    "Bei Rueckfragen wenden Sie sich bitte an unseren Kundendienst.",
    "The build failed again because the integration tests could not reach the database.",
    "Mit freundlichen Gruessen aus Hamburg",
};

// One word a new shot adds, found on no other shot.
const char* const kNew[] = {"Lieferschein", "Zahlungseingang", "Gutschrift", "Reklamation",
                            "Mahnlauf",     "Inventur",        "Stornierung", "Kassenbericht"};

}  // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string dir = bench::freshDir("ocr-latency");
  if (auto s = db::Open(dir); !s) {
    std::fprintf(stderr, "open: %s\n", s.error().text().c_str());
    return 1;
  }
  const int64_t sid = db::NewSession("2024-05-01_08-00-00").value_or(0);

  // The screens, drawn before anything is measured.
  ocr::Gray base = testing::Blank(W, H, 0xff);
  testing::Paste(base, testing::Render("Datei  Bearbeiten  Ansicht  Extras  Hilfe", {.bg = "#ffffff", .border = 4}), 8, 4);
  for (int i = 0; i < 24; ++i)
    testing::Paste(base, testing::Render(kLines[i % std::size(kLines)], {.points = 11, .border = 0}), 300, 60 + i * 24);
  std::vector<ocr::Gray> screens;
  ocr::Gray g = base;
  for (int i = 0; i < kShots; ++i) {
    testing::Paste(g, testing::Render(std::string("Vorgang ") + kNew[i] + " erledigt", {.points = 11, .border = 0}), 300,
                   660 + i * 24);
    screens.push_back(g);
  }

  // The reference: one whole-screen read on this thread.
  double wholeCpu = 0;
  std::thread([&] {
    ocr::RunSingleThreaded();
    auto e = ocr::Engine::Start({"deu", "eng"});
    if (!e) return;
    const double c0 = threadCpu();
    (void)ocr::ReadChanged(**e, screens.back(), nullptr);
    wholeCpu = threadCpu() - c0;
  }).join();
  ocr::ReturnMemory();

  const long rssBefore = statusKb("VmRSS:");
  ocr::Worker worker;
  ocr::WorkerOptions o;
  o.idlePriority = false;
  o.backlog = false;
  worker.Start(o);
  long rssPeak = rssBefore;
  std::vector<double> latency;
  for (int i = 0; i < kShots; ++i) {
    const std::vector<uint8_t> jpeg = jpegOf(screens[static_cast<size_t>(i)]);
    const auto t0 = steady_clock::now();
    auto id = db::Insert({.SessionID = sid, .CapturedAt = FromUnixMs(1714543200000 + i * 5000), .WindowTitle = "Mail",
                          .ProcessName = "mail", .Width = W, .Height = H, .Jpeg = jpeg});
    if (!id) return 1;
    worker.Notify(*id, 0);
    const std::string word = kNew[i];
    for (bool found = false; !found;) {
      std::this_thread::sleep_for(20ms);
      rssPeak = std::max(rssPeak, statusKb("VmRSS:"));
      (void)db::ListEach(word, [&](const db::Screenshot& s) { found = found || s.ID == *id; });
      if (steady_clock::now() - t0 > 120s) {
        std::printf("shot %d: \"%s\" not found after 120 s\n", i, word.c_str());
        break;
      }
    }
    latency.push_back(duration<double>(steady_clock::now() - t0).count());
    std::printf("shot %d (%s): searchable after %.2f s\n", i, i == 0 ? "engine start, whole screen" : "one new line",
                latency.back());
    std::this_thread::sleep_for(1s);
  }
  const long rssWorking = statusKb("VmRSS:");
  std::printf("waiting 65 s without work...\n");
  std::this_thread::sleep_for(65s);
  const long rssIdle = statusKb("VmRSS:");
  worker.Stop();
  db::Close();
  std::filesystem::remove_all(dir);

  std::printf("latency: first shot %.2f s, later shots at most %.2f s (target 60 s)\n", latency.front(),
              *std::max_element(latency.begin() + 1, latency.end()));
  std::printf("memory: resident before the worker %.1f MB, peak while reading %.1f MB (+%.1f MB), after the last read"
              " %.1f MB, after 65 s without work %.1f MB (+%.1f MB)\n",
              mb(rssBefore), mb(rssPeak), mb(rssPeak - rssBefore), mb(rssWorking), mb(rssIdle), mb(rssIdle - rssBefore));
  std::printf("RATIO latency: first shot / one whole-screen read on this thread (%.2f CPU-s) = %.2f\n", wholeCpu,
              latency.front() / wholeCpu);
  return 0;
}
