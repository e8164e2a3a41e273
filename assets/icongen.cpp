// Draws the two tray icons (recording and paused) and writes them as ICO
// files (16..64 px, 32-bit with alpha), as 64 px PNGs for the Linux
// indicator, and as a C++ source that embeds all four files.
//
// Usage: icongen <output-dir>
//   writes recording.ico, paused.ico, recording.png, paused.png, icons_data.cpp
//   and app.ico (the program's icon: the recording artwork with a 256-pixel image),
//   and that artwork as app-<N>.png in the sizes of a desktop's hicolor theme
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <span>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Rgba {
  double r, g, b, a;
};

constexpr Rgba hex(uint32_t rgb) {
  return {double((rgb >> 16) & 0xff), double((rgb >> 8) & 0xff), double(rgb & 0xff), 255};
}

constexpr Rgba kSquare = hex(0x1F2328);
constexpr Rgba kRing = hex(0xECEEF0);
constexpr Rgba kDisc = hex(0xE5484D);
constexpr Rgba kBars = hex(0xF2B630);
constexpr Rgba kNone = {0, 0, 0, 0};

constexpr std::array<int, 7> kSizes = {16, 20, 24, 32, 40, 48, 64};
constexpr int kPngSize = 64;
constexpr int kSamples = 8;  // per axis: 64 samples a pixel

// The artwork in unit coordinates: x right, y up, the icon spans [0,1].
struct Point {
  double x, y;
};

bool inRoundedSquare(Point p) {
  constexpr double r = 1.0 / 6;
  double dx = std::max({r - p.x, 0.0, p.x - (1 - r)});
  double dy = std::max({r - p.y, 0.0, p.y - (1 - r)});
  if (p.x < 0 || p.x > 1 || p.y < 0 || p.y > 1) return false;
  return dx * dx + dy * dy <= r * r;
}

constexpr Point kCentre = {0.5, 0.5};
constexpr double kRingMid = 0.285;    // outer edge ~1/3: the ring is ~2/3 of the icon wide
constexpr double kRingHalf = 0.05;    // half the stroke width
constexpr double kDeg = std::numbers::pi / 180;
// The arc runs counter-clockwise from kArcStart round to kArcEnd; the gap
// between them opens the ring at the upper right.
constexpr double kArcStart = 80 * kDeg;
constexpr double kArcEnd = 360 * kDeg + 8 * kDeg;

double angleOf(Point p) {
  double a = std::atan2(p.y - kCentre.y, p.x - kCentre.x);
  return a < 0 ? a + 2 * std::numbers::pi : a;
}

bool inArc(Point p) {
  double d = std::hypot(p.x - kCentre.x, p.y - kCentre.y);
  if (std::abs(d - kRingMid) > kRingHalf) return false;
  double a = angleOf(p);
  if (a < kArcStart) a += 2 * std::numbers::pi;
  return a <= kArcEnd;
}

// Sign of the cross product: which side of the edge a->b the point lies on.
double side(Point a, Point b, Point p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

bool inArrowhead(Point p) {
  // Base across the stroke at the arc's end, tip ahead along the tangent.
  Point radial = {std::cos(kArcEnd), std::sin(kArcEnd)};
  Point tangent = {-radial.y, radial.x};
  Point base = {kCentre.x + radial.x * kRingMid, kCentre.y + radial.y * kRingMid};
  constexpr double halfWidth = 2.3 * kRingHalf;
  constexpr double length = 2.6 * kRingHalf;
  Point a = {base.x + radial.x * halfWidth, base.y + radial.y * halfWidth};
  Point b = {base.x - radial.x * halfWidth, base.y - radial.y * halfWidth};
  Point tip = {base.x + tangent.x * length, base.y + tangent.y * length};
  double s1 = side(a, b, p), s2 = side(b, tip, p), s3 = side(tip, a, p);
  return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
}

bool inDisc(Point p) { return std::hypot(p.x - kCentre.x, p.y - kCentre.y) <= 1.0 / 6; }

bool inBars(Point p) {
  constexpr double w = 0.085, gap = 0.075, h = 0.30;
  if (std::abs(p.y - kCentre.y) > h / 2) return false;
  double dx = std::abs(p.x - kCentre.x);
  return dx >= gap / 2 && dx <= gap / 2 + w;
}

Rgba colourAt(Point p, bool paused) {
  if (paused ? inBars(p) : inDisc(p)) return paused ? kBars : kDisc;
  if (inArc(p) || inArrowhead(p)) return kRing;
  if (inRoundedSquare(p)) return kSquare;
  return kNone;
}

// Non-premultiplied RGBA, rows top to bottom, supersampled for anti-aliasing.
Bytes render(int size, bool paused) {
  Bytes out(size_t(size) * size * 4);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          Point p = {(px + (sx + 0.5) / kSamples) / size, 1 - (py + (sy + 0.5) / kSamples) / size};
          Rgba c = colourAt(p, paused);
          double w = c.a / 255;
          r += c.r * w;
          g += c.g * w;
          b += c.b * w;
          a += w;
        }
      }
      uint8_t* o = &out[(size_t(py) * size + px) * 4];
      if (a > 0) {
        o[0] = uint8_t(std::lround(r / a));
        o[1] = uint8_t(std::lround(g / a));
        o[2] = uint8_t(std::lround(b / a));
      }
      o[3] = uint8_t(std::lround(255 * a / (kSamples * kSamples)));
    }
  }
  return out;
}

void put16(Bytes& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xffff);
  put16(b, v >> 16);
}
void put32be(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

// One ICO image: BITMAPINFOHEADER, BGRA rows bottom-up, then the AND mask.
Bytes icoImage(int size, const Bytes& rgba) {
  Bytes b;
  put32(b, 40);
  put32(b, uint32_t(size));
  put32(b, uint32_t(size * 2));  // colour plus mask height
  put16(b, 1);
  put16(b, 32);
  put32(b, 0);  // BI_RGB
  int maskStride = ((size + 31) / 32) * 4;
  put32(b, uint32_t(size * size * 4 + maskStride * size));
  for (int i = 0; i < 4; ++i) put32(b, 0);
  for (int y = size - 1; y >= 0; --y) {
    for (int x = 0; x < size; ++x) {
      const uint8_t* p = &rgba[(size_t(y) * size + x) * 4];
      b.insert(b.end(), {p[2], p[1], p[0], p[3]});
    }
  }
  for (int y = size - 1; y >= 0; --y) {
    Bytes row(size_t(maskStride), 0);
    for (int x = 0; x < size; ++x) {
      if (rgba[(size_t(y) * size + x) * 4 + 3] == 0) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
    }
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

void pngChunk(Bytes& out, const char* type, const Bytes& data) {
  put32be(out, uint32_t(data.size()));
  Bytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  put32be(out, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

Bytes png(int size, bool paused) {
  Bytes rgba = render(size, paused);
  Bytes raw;
  for (int y = 0; y < size; ++y) {
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), rgba.begin() + y * size * 4, rgba.begin() + (y + 1) * size * 4);
  }
  uLongf zlen = compressBound(uLong(raw.size()));
  Bytes z(zlen);
  if (compress2(z.data(), &zlen, raw.data(), uLong(raw.size()), 9) != Z_OK) return {};
  z.resize(zlen);

  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes ihdr;
  put32be(ihdr, uint32_t(size));
  put32be(ihdr, uint32_t(size));
  ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA
  pngChunk(out, "IHDR", ihdr);
  pngChunk(out, "IDAT", z);
  pngChunk(out, "IEND", {});
  return out;
}

// An ICO file of the sizes; a 256-pixel image goes in as PNG (its
// directory entry says 0 for 256), the way Windows expects the large one.
Bytes ico(std::span<const int> sizes, bool paused) {
  std::vector<Bytes> images;
  for (int s : sizes) images.push_back(s >= 256 ? png(s, paused) : icoImage(s, render(s, paused)));
  Bytes b;
  put16(b, 0);
  put16(b, 1);  // icon
  put16(b, uint16_t(sizes.size()));
  uint32_t offset = uint32_t(6 + 16 * sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    b.push_back(uint8_t(sizes[i] >= 256 ? 0 : sizes[i]));
    b.push_back(uint8_t(sizes[i] >= 256 ? 0 : sizes[i]));
    b.push_back(0);  // no palette
    b.push_back(0);
    put16(b, 1);
    put16(b, 32);
    put32(b, uint32_t(images[i].size()));
    put32(b, offset);
    offset += uint32_t(images[i].size());
  }
  for (const auto& img : images) b.insert(b.end(), img.begin(), img.end());
  return b;
}

bool writeFile(const std::string& path, const std::string& data) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(data.data(), std::streamsize(data.size()));
  return bool(f);
}

std::string asText(const Bytes& b) { return std::string(b.begin(), b.end()); }

std::string cArray(const std::string& name, const Bytes& b) {
  std::string s = "const uint8_t ";
  s.append(name).append("[").append(std::to_string(b.size())).append("] = {");
  for (size_t i = 0; i < b.size(); ++i) {
    if (i % 20 == 0) s += "\n ";
    s.append(" ").append(std::to_string(b[i])).append(",");
  }
  return s.append("\n};\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: icongen <output-dir>\n");
    return 2;
  }
  std::string dir = argv[1];
  // The program's own icon: the recording artwork with a 256-pixel image.
  std::vector<int> appSizes(kSizes.begin(), kSizes.end());
  appSizes.push_back(256);
  Bytes recIco = ico(kSizes, false), pauseIco = ico(kSizes, true), appIco = ico(appSizes, false);
  Bytes recPng = png(kPngSize, false), pausePng = png(kPngSize, true);
  if (recPng.empty() || pausePng.empty() || appIco.empty()) {
    std::fprintf(stderr, "icongen: png compression failed\n");
    return 1;
  }
  std::string src =
      "// Generated by assets/icongen.cpp; do not edit.\n"
      "#include \"tray/icons.h\"\n\n"
      "namespace kestrune::traymenu {\n\nnamespace {\n" +
      cArray("recIco", recIco) + cArray("recPng", recPng) + cArray("pauseIco", pauseIco) +
      cArray("pausePng", pausePng) +
      "}  // namespace\n\n"
      "const IconData kRecordingIcon = {\"kestrune-recording\", recIco, recPng};\n"
      "const IconData kPausedIcon = {\"kestrune-paused\", pauseIco, pausePng};\n\n"
      "}  // namespace kestrune::traymenu\n";
  bool ok = writeFile(dir + "/recording.ico", asText(recIco)) && writeFile(dir + "/paused.ico", asText(pauseIco)) &&
            writeFile(dir + "/app.ico", asText(appIco)) &&
            writeFile(dir + "/recording.png", asText(recPng)) && writeFile(dir + "/paused.png", asText(pausePng)) &&
            writeFile(dir + "/icons_data.cpp", src);
  for (int size : {16, 24, 32, 48, 64, 128, 256}) {
    const Bytes themed = png(size, false);
    ok = ok && !themed.empty() && writeFile(dir + "/app-" + std::to_string(size) + ".png", asText(themed));
  }
  if (!ok) {
    std::fprintf(stderr, "icongen: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
