// ZIP export of 1,000 real JPEGs against zlib's raw deflate at level 5 of the
// same bytes in this process (the compression the archive needs at least).
#include <sqlite3.h>
#include <turbojpeg.h>
#include <zlib.h>

#include "benchdir.h"
#include "db/db.h"
#include "eventlog/eventlog.h"
#include "export/zipexport.h"
#include "ratio.h"

namespace {

using namespace kestrune;

// Shots stored in the fixture; they cycle through kDistinct images, so each of the 8 encodings is
// stored 125 times.
constexpr int kShots = 1000;
constexpr int kDistinct = 8;

// A screen-like picture: flat panels, text-like stripes and some noise.
std::vector<uint8_t> makeJpeg(int variant) {
  // Builds a 1600x900 RGB frame pixel by pixel and encodes it with turbojpeg.
  const int w = 1600, h = 900;
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  // The seed depends on the variant, so each variant gets its own noise.
  uint32_t r = 2166136261u * static_cast<uint32_t>(variant + 1);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Linear congruential step; its top byte taken modulo 10 gives noise from 0 to 9.
      r = r * 1664525u + 1013904223u;
      // Text lies in 14-pixel row bands that alternate, with 7-pixel column groups where every
      // fifth is blank (shifted by variant) and a blank 41-pixel margin at the start of each
      // 400-pixel span; rows 0-13 can hold text, rows 14-27 cannot.
      const bool text = (y / 14) % 2 == 0 && (x / 7 + variant) % 5 != 0 && x % 400 > 40;
      // Background is a horizontal gradient from 200 to 239, for example 220 at x = 800; text is
      // 30.
      const uint8_t base = text ? 30 : static_cast<uint8_t>(200 + (x * 40 / w));
      const uint8_t noise = static_cast<uint8_t>((r >> 24) % 10);
      uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = static_cast<uint8_t>(base + noise / 2);
      // The largest value is 239 + 3 + 7 = 249, so the uint8_t never wraps.
      p[1] = static_cast<uint8_t>(base + noise / 3 + variant);
      p[2] = static_cast<uint8_t>(base + noise / 4);
    }
  }
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // Pitch 0 lets turbojpeg take the row length as w times 3; quality 80 with 4:2:0 subsampling.
  tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_420, 80, 0);
  // Copied into a vector so the turbojpeg buffer can be freed at once.
  std::vector<uint8_t> jpeg(out, out + size);
  tjFree(out);
  tjDestroy(tj);
  return jpeg;
}

// Stores kShots shots through the db layer and sums the JPEG sizes into totalBytes for the
// throughput counters.
struct Fixture {
  std::string dir;
  std::vector<std::vector<uint8_t>> jpegs;
  int64_t totalBytes = 0;
  Fixture() : dir(bench::freshDir("export")) {
    for (int i = 0; i < kDistinct; ++i) jpegs.push_back(makeJpeg(i));
    db::Open(dir);
    const int64_t sid = db::NewSession("s").value_or(0);
    for (int i = 0; i < kShots; ++i) {
      const auto& j = jpegs[static_cast<size_t>(i % kDistinct)];
      // Capture times are 2000 ms apart.
      db::Insert({.SessionID = sid, .CapturedAt = FromUnixMs(1714557600000 + i * 2000), .WindowTitle = "Titel",
                  .ProcessName = "editor.exe", .Width = 1600, .Height = 900, .Jpeg = j});
      totalBytes += static_cast<int64_t>(j.size());
    }
  }
  ~Fixture() {
    db::Close();
    std::filesystem::remove_all(dir);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_ExportAll(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    auto path = zipexport::exportAll(f.dir);
    if (!path) state.SkipWithError("export failed");
    // Removing the archive and clearing the event log are left out of the timing, so only the
    // export is measured and each repetition starts from the same state.
    state.PauseTiming();
    std::filesystem::remove(*path);
    eventlog::Clear();
    state.ResumeTiming();
  }
  // Reports throughput in stored JPEG bytes, so it compares directly with BM_ZlibDeflate5.
  state.SetBytesProcessed(state.iterations() * f.totalBytes);
  state.counters["avg_jpeg_kb"] = static_cast<double>(f.totalBytes) / kShots / 1024;
}

// Deflates the same 1000 images as the export.
void BM_ZlibDeflate5(benchmark::State& state) {
  Fixture& f = fixture();
  std::vector<uint8_t> out(1 << 20);
  size_t sum = 0;
  for (auto _ : state) {
    for (int i = 0; i < kShots; ++i) {
      const auto& j = f.jpegs[static_cast<size_t>(i % kDistinct)];
      // A fresh stream per image, so no history carries from one image to the next.
      z_stream z{};
      // Window bits -15 make a raw deflate stream without zlib header or trailer; level 5, memory
      // level 8.
      deflateInit2(&z, 5, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
      z.next_in = const_cast<uint8_t*>(j.data());
      z.avail_in = static_cast<uInt>(j.size());
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      // Each image is compressed in one Z_FINISH call into the 1 MiB buffer, which is reused for
      // every image.
      deflate(&z, Z_FINISH);
      // Summing output sizes gives DoNotOptimize a result that depends on every deflate.
      sum += z.total_out;
      deflateEnd(&z);
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetBytesProcessed(state.iterations() * f.totalBytes);
}

// One iteration per repetition, since one pass already covers 1000 images; three repetitions
// report aggregates only.
BENCHMARK(BM_ZlibDeflate5)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_ExportAll)->Unit(benchmark::kMillisecond)->Repetitions(3)->Iterations(1)->ReportAggregatesOnly(true)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return kestrune::bench::runWithRatios(argc, argv,
                                        {{"BM_ExportAll", "BM_ZlibDeflate5", "export vs zlib deflate level 5"}});
}
