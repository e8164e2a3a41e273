#include "ocr/engine.h"

#include <tesseract/capi.h>

#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "common/file.h"

namespace kestrune::ocr {

namespace {

// Screens are about 96 dpi; telling the library so keeps it from guessing
// (and from saying so on stderr).
constexpr int kScreenDpi = 96;

// Words read with less confidence than this are noise: icons, rules and
// borders taken for letters.
constexpr float kMinConfidence = 30.0F;

bool cancelThunk(void* self, int /*words*/) {
  const auto* fn = static_cast<const CancelFn*>(self);
  return *fn && (*fn)();
}

std::string joined(const std::vector<std::string>& languages) {
  std::string out;
  for (const std::string& l : languages) {
    if (l.empty()) continue;
    if (!out.empty()) out += '+';
    out += l;
  }
  return out;
}

}  // namespace

Result<std::string> ModelsBesideProgram(const std::vector<std::string>& languages) {
  auto dir = file::ProgramDir();
  if (!dir) return fail(dir.error());
  const std::string tessdata = file::Join(*dir, "tessdata");
  for (const std::string& l : languages) {
    std::error_code ec;
    if (!l.empty() && !std::filesystem::exists(file::FromUtf8(file::Join(tessdata, l + ".traineddata")), ec))
      return std::string();
  }
  return file::NarrowPath(tessdata);
}

struct Engine::Impl {
  TessBaseAPI* api = nullptr;
  ETEXT_DESC* monitor = nullptr;
  ~Impl() {
    if (monitor != nullptr) TessMonitorDelete(monitor);
    if (api != nullptr) {
      TessBaseAPIEnd(api);
      TessBaseAPIDelete(api);
    }
  }
};

Engine::Engine(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Engine::~Engine() = default;

Result<std::unique_ptr<Engine>> Engine::Start(const std::vector<std::string>& languages, const std::string& dataDir) {
  const std::string langs = joined(languages);
  if (langs.empty()) return fail("texterkennung: keine sprache gewaehlt", ErrorKind::Invalid);
  std::string dir = dataDir;
  if (dir.empty()) {
    auto beside = ModelsBesideProgram(languages);
    if (!beside) return failWrap("texterkennung: sprachdaten", beside.error());
    dir = *beside;
  }
  auto impl = std::make_unique<Impl>();
  impl->api = TessBaseAPICreate();
  impl->monitor = TessMonitorCreate();
  if (impl->api == nullptr || impl->monitor == nullptr) return fail("texterkennung: kein speicher");
  if (TessBaseAPIInit3(impl->api, dir.empty() ? nullptr : dir.c_str(), langs.c_str()) != 0)
    return fail(fmt::format("texterkennung: sprachdaten {} nicht gefunden", langs), ErrorKind::NotFound);
  // Regions are lines and blocks of lines cut from a screen, not pages.
  TessBaseAPISetPageSegMode(impl->api, tesseract::PSM_SINGLE_BLOCK);
  // Dark regions come inverted already; the library's own second try of
  // every unsure line inverted would double the work on them.
  TessBaseAPISetVariable(impl->api, "tessedit_do_invert", "0");
  return std::unique_ptr<Engine>(new Engine(std::move(impl)));
}

Result<std::vector<RegionWord>> Engine::Read(const Gray& region, const CancelFn& cancelled) {
  if (region.empty()) return std::vector<RegionWord>{};
  TessBaseAPI* api = impl_->api;
  TessBaseAPISetImage(api, region.pixels.data(), region.width, region.height, 1, region.width);
  TessBaseAPISetSourceResolution(api, kScreenDpi);
  TessMonitorSetCancelFunc(impl_->monitor, cancelThunk);
  TessMonitorSetCancelThis(impl_->monitor, const_cast<CancelFn*>(&cancelled));
  const int rc = TessBaseAPIRecognize(api, impl_->monitor);
  TessMonitorSetCancelThis(impl_->monitor, nullptr);
  if (cancelled && cancelled()) {
    TessBaseAPIClear(api);
    return fail("texterkennung abgebrochen");
  }
  if (rc != 0) {
    TessBaseAPIClear(api);
    return fail("texterkennung fehlgeschlagen");
  }
  std::vector<RegionWord> words;
  if (TessResultIterator* it = TessBaseAPIGetIterator(api); it != nullptr) {
    const TessPageIterator* page = TessResultIteratorGetPageIterator(it);
    do {
      char* text = TessResultIteratorGetUTF8Text(it, tesseract::RIL_WORD);
      if (text == nullptr) continue;
      std::string word(text);
      TessDeleteText(text);
      int l = 0, t = 0, r = 0, b = 0;
      if (word.empty() || TessResultIteratorConfidence(it, tesseract::RIL_WORD) < kMinConfidence ||
          !TessPageIteratorBoundingBox(page, tesseract::RIL_WORD, &l, &t, &r, &b))
        continue;
      words.push_back({std::move(word), Box{l, t, r - l, b - t}});
    } while (TessResultIteratorNext(it, tesseract::RIL_WORD));
    TessResultIteratorDelete(it);
  }
  TessBaseAPIClear(api);
  return words;
}

}  // namespace kestrune::ocr
