// Tesseract through its C API on a rendered image, the same program in the
// Linux build (Debian's library) and the Windows build (scripts/winlibs'
// library, run under Wine by wine_test.sh), so that both builds' readings of
// one image can be compared. It prints the language data folder it used on
// standard error and the words it read on standard output, one a line:
// "text left top right bottom" (pixels). A plain program, as mingw has no
// GoogleTest; status 1 on any failure.
//
//   ocr_capi_check IMAGE.pgm LANGUAGES   (binary PGM, 8 bits; LANGUAGES e.g. deu+eng)
#include <tesseract/capi.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

#include "common/file.h"
#include "ocr/engine.h"
#include "ocr/regions.h"

namespace kf = kestrune::file;

namespace {

// A binary PGM ("P5"), comments allowed, maximum value 255.
bool readPgm(const std::string& path, kestrune::ocr::Gray& out) {
  auto data = kf::ReadAll(path, 64 << 20);
  if (!data) return false;
  const std::string& s = *data;
  size_t at = 0;
  auto token = [&]() {
    for (;;) {
      while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
      if (at < s.size() && s[at] == '#') {
        while (at < s.size() && s[at] != '\n') ++at;
        continue;
      }
      break;
    }
    const size_t from = at;
    while (at < s.size() && !std::isspace(static_cast<unsigned char>(s[at]))) ++at;
    return s.substr(from, at - from);
  };
  if (token() != "P5") return false;
  const int w = std::atoi(token().c_str()), h = std::atoi(token().c_str()), max = std::atoi(token().c_str());
  ++at;  // the one white space before the pixels
  if (w <= 0 || h <= 0 || max != 255 || s.size() - at < static_cast<size_t>(w) * static_cast<size_t>(h)) return false;
  out.width = w;
  out.height = h;
  out.pixels.assign(s.begin() + static_cast<std::ptrdiff_t>(at),
                    s.begin() + static_cast<std::ptrdiff_t>(at + static_cast<size_t>(w) * static_cast<size_t>(h)));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ocr_capi_check IMAGE.pgm LANGUAGES\n");
    return 2;
  }
  kestrune::ocr::Gray img;
  if (!readPgm(argv[1], img)) {
    std::fprintf(stderr, "%s: not a binary 8-bit PGM\n", argv[1]);
    return 1;
  }
  std::vector<std::string> languages;
  for (const auto lang : std::views::split(std::string_view(argv[2]), '+'))
    languages.emplace_back(lang.begin(), lang.end());
  // The program's own way to its models.
  auto dir = kestrune::ocr::ModelsBesideProgram(languages);
  if (!dir) {
    std::fprintf(stderr, "tessdata: %s\n", dir.error().text().c_str());
    return 1;
  }
  const std::string& data = *dir;
  std::fprintf(stderr, "tessdata: %s\n", data.empty() ? "(built-in)" : data.c_str());

  std::unique_ptr<TessBaseAPI, void (*)(TessBaseAPI*)> api(TessBaseAPICreate(), TessBaseAPIDelete);
  if (TessBaseAPIInit2(api.get(), data.empty() ? nullptr : data.c_str(), argv[2], tesseract::OEM_LSTM_ONLY) != 0) {
    std::fprintf(stderr, "Init %s failed\n", argv[2]);
    return 1;
  }
  TessBaseAPISetPageSegMode(api.get(), tesseract::PSM_AUTO);
  TessBaseAPISetImage(api.get(), img.pixels.data(), img.width, img.height, 1, img.width);
  if (TessBaseAPIRecognize(api.get(), nullptr) != 0) {
    std::fprintf(stderr, "Recognize failed\n");
    return 1;
  }
  std::unique_ptr<TessResultIterator, void (*)(TessResultIterator*)> it(TessBaseAPIGetIterator(api.get()),
                                                                         TessResultIteratorDelete);
  int words = 0;
  if (it) {
    TessPageIterator* page = TessResultIteratorGetPageIterator(it.get());
    do {
      char* text = TessResultIteratorGetUTF8Text(it.get(), tesseract::RIL_WORD);
      int left = 0, top = 0, right = 0, bottom = 0;
      if (text != nullptr && TessPageIteratorBoundingBox(page, tesseract::RIL_WORD, &left, &top, &right, &bottom)) {
        std::printf("%s %d %d %d %d\n", text, left, top, right, bottom);
        ++words;
      }
      TessDeleteText(text);
    } while (TessPageIteratorNext(page, tesseract::RIL_WORD));
  }
  TessBaseAPIEnd(api.get());
  std::fflush(stdout);
  return words > 0 ? 0 : 1;
}
