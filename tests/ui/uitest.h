// Shared by the view tests: a database in a temporary directory filled with
// real JPEG rows.
#pragma once

#include <turbojpeg.h>

#include <string>
#include <vector>

#include "common/timefmt.h"
#include "db/db.h"
#include "db/dbtest.h"

namespace kestrune::testing {

// A real JPEG of w x h RGB pixels, 4:2:0.
inline std::vector<uint8_t> rgbJpeg(const std::vector<uint8_t>& rgb, int w, int h, int quality) {
  tjhandle t = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(t, rgb.data(), w, w * 3, h, TJPF_RGB, &out, &size, TJSAMP_420, quality, 0);
  std::vector<uint8_t> bytes(out, out + size);
  tjFree(out);
  tjDestroy(t);
  return bytes;
}

// A real JPEG of w x h pixels in one colour.
inline std::vector<uint8_t> solidJpeg(int w, int h, uint8_t shade) {
  return rgbJpeg(std::vector<uint8_t>(static_cast<size_t>(w) * h * 3, shade), w, h, 80);
}

struct Row {
  TimePoint at;
  std::string title;
  std::string process = "editor.exe";
};

// Opens a database in dir and stores the rows (in one session) with real
// JPEG bytes, or the given bytes for every row.
inline void storeRows(const std::string& dir, const std::vector<Row>& rows,
                      const std::vector<uint8_t>* bytes = nullptr) {
  ASSERT_TRUE(db::Open(dir));
  auto session = db::NewSession("2026-01-01_00-00-00");
  ASSERT_TRUE(session);
  uint8_t shade = 10;
  for (const Row& r : rows) {
    const auto jpeg = bytes ? *bytes : solidJpeg(32, 16, shade += 20);
    ASSERT_TRUE(db::Insert({.SessionID = *session, .CapturedAt = r.at, .WindowTitle = r.title, .ProcessName = r.process,
                            .Width = 32, .Height = 16, .Jpeg = jpeg}));
  }
}

}  // namespace kestrune::testing
