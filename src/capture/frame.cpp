// Index of this file:
//   [SECTION] Thumbnails and their distance
//   [SECTION] Stitching the displays
//   [SECTION] Downscaling

#include "capture/frame.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kestrune::capture {

static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian RGBA words");

// [SECTION] Thumbnails and their distance

namespace {

constexpr float kR = 0.299f, kG = 0.587f, kB = 0.114f;

// The thumbnail's sums must be added in reading order within each cell, so
// the vector lanes hold eight different cells, never eight pixels of one.
using v8f = float __attribute__((vector_size(32)));
using v8i = int32_t __attribute__((vector_size(32)));

// Vectors travel through references: a vector return value would change the
// calling convention between the two compiled variants.
// Bgra: the pixel's bytes are blue, green, red; else red, green, blue. The
// same sums either way, so both give the same thumbnail bit for bit.
template <bool Bgra>
[[gnu::always_inline]] inline void greyOf(const v8i& px, v8f& out) {
  v8f r = __builtin_convertvector((Bgra ? px >> 16 : px) & 0xff, v8f);
  v8f g = __builtin_convertvector((px >> 8) & 0xff, v8f);
  v8f b = __builtin_convertvector((Bgra ? px : px >> 16) & 0xff, v8f);
  out = (r * kR + g * kG) + b * kB;
}

// Eight rows of eight values become eight columns (lane i of column j is
// element j of row i).
[[gnu::always_inline]] inline void transpose8(v8f r[8]) {
  v8f t[8], u[8];
  for (int i = 0; i < 4; ++i) {
    t[2 * i] = __builtin_shufflevector(r[2 * i], r[2 * i + 1], 0, 8, 1, 9, 4, 12, 5, 13);
    t[2 * i + 1] = __builtin_shufflevector(r[2 * i], r[2 * i + 1], 2, 10, 3, 11, 6, 14, 7, 15);
  }
  for (int h = 0; h < 2; ++h) {
    v8f a0 = t[4 * h], a1 = t[4 * h + 1], b0 = t[4 * h + 2], b1 = t[4 * h + 3];
    u[4 * h] = __builtin_shufflevector(a0, b0, 0, 1, 8, 9, 4, 5, 12, 13);
    u[4 * h + 1] = __builtin_shufflevector(a0, b0, 2, 3, 10, 11, 6, 7, 14, 15);
    u[4 * h + 2] = __builtin_shufflevector(a1, b1, 0, 1, 8, 9, 4, 5, 12, 13);
    u[4 * h + 3] = __builtin_shufflevector(a1, b1, 2, 3, 10, 11, 6, 7, 14, 15);
  }
  for (int j = 0; j < 4; ++j) {
    r[j] = __builtin_shufflevector(u[j], u[4 + j], 0, 1, 2, 3, 8, 9, 10, 11);
    r[4 + j] = __builtin_shufflevector(u[j], u[4 + j], 4, 5, 6, 7, 12, 13, 14, 15);
  }
}

// The grey values of eight pixels from each of eight cells (row i of the
// block is cell i from offset k on), turned so that entry j holds offset k+j
// of all eight cells.
template <bool Bgra>
[[gnu::always_inline]] inline void greyBlock(const uint32_t* const cells[8], int k, v8f r[8]) {
  for (int i = 0; i < 8; ++i) {
    v8i px;
    std::memcpy(&px, cells[i] + k, sizeof px);
    greyOf<Bgra>(px, r[i]);
  }
  transpose8(r);
}

// Adds the rows of one band of cells to their sums, eight cells at a time.
// starts/widths/acc are padded to a multiple of eight; padding cells have
// width 0 and receive exact zeros.
template <bool Bgra>
[[gnu::always_inline]] inline void addBandBody(const uint32_t* band, int64_t stride, int64_t rows,
                                               const int32_t* starts, const int32_t* widths, float* acc,
                                               int groups) {
  for (int gi = 0; gi < groups; ++gi) {
    const int32_t* s = starts + 8 * gi;
    const int32_t* w = widths + 8 * gi;
    int32_t minW = w[0], maxW = w[0];
    for (int i = 1; i < 8; ++i) {
      minW = std::min(minW, w[i]);
      maxW = std::max(maxW, w[i]);
    }
    const int32_t blocked = minW >= 8 ? minW : 0;  // offsets covered by whole blocks
    const int32_t tail = blocked % 8;              // taken from one block that overlaps the previous
    v8i wv;
    std::memcpy(&wv, w, sizeof wv);
    // Column j of the overlapping block counts only when it is new; adding
    // an exact zero leaves a sum as it was.
    v8i tailKeep[8];
    for (int j = 0; j < 8; ++j) tailKeep[j] = v8i{} - (j >= 8 - tail ? 1 : 0);
    v8f sum;
    std::memcpy(&sum, acc + 8 * gi, sizeof sum);
    for (int64_t r = 0; r < rows; ++r) {
      const uint32_t* row = band + r * stride;
      const uint32_t* cells[8];
      for (int i = 0; i < 8; ++i) cells[i] = row + s[i];
      v8f g[8];
      int k = 0;
      for (; k + 8 <= blocked; k += 8) {
        greyBlock<Bgra>(cells, k, g);
        for (int j = 0; j < 8; ++j) sum += g[j];
      }
      if (tail > 0) {
        greyBlock<Bgra>(cells, blocked - 8, g);
        for (int j = 0; j < 8; ++j) sum += reinterpret_cast<v8f>(reinterpret_cast<v8i>(g[j]) & tailKeep[j]);
        k = blocked;
      }
      // Narrow cells, and the last column of the wider cells when the cell
      // widths differ: one pixel per cell at a time.
      for (; k < maxW; ++k) {
        v8i px;
        for (int i = 0; i < 8; ++i) px[i] = static_cast<int32_t>(k < w[i] ? cells[i][k] : 0);
        v8i keep = k < wv;
        v8f grey;
        greyOf<Bgra>(px, grey);
        sum += reinterpret_cast<v8f>(reinterpret_cast<v8i>(grey) & keep);
      }
    }
    std::memcpy(acc + 8 * gi, &sum, sizeof sum);
  }
}

using AddBandFn = void (*)(const uint32_t*, int64_t, int64_t, const int32_t*, const int32_t*, float*, int);

template <bool Bgra>
void addBandPlain(const uint32_t* band, int64_t stride, int64_t rows, const int32_t* starts, const int32_t* widths,
                  float* acc, int groups) {
  addBandBody<Bgra>(band, stride, rows, starts, widths, acc, groups);
}

// The same code compiled for AVX2, picked at run time: the program must run
// on any x86-64 machine. (No ifunc: its resolver runs before the sanitizer
// runtimes are up.)
#if defined(__x86_64__)
template <bool Bgra>
[[gnu::target("avx2")]] void addBandAvx2(const uint32_t* band, int64_t stride, int64_t rows, const int32_t* starts,
                                         const int32_t* widths, float* acc, int groups) {
  addBandBody<Bgra>(band, stride, rows, starts, widths, acc, groups);
}
#endif

template <bool Bgra>
AddBandFn pickAddBand() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) return addBandAvx2<Bgra>;
#endif
  return addBandPlain<Bgra>;
}

void addBand(bool bgra, const uint32_t* band, int64_t stride, int64_t rows, const int32_t* starts,
             const int32_t* widths, float* acc, int groups) {
  static const AddBandFn fns[2] = {pickAddBand<false>(), pickAddBand<true>()};
  fns[bgra ? 1 : 0](band, stride, rows, starts, widths, acc, groups);
}

}  // namespace

Thumbnail downsample(const Frame& f, int w, int h) {
  Thumbnail out(static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0)), 0.0f);
  const int64_t W = f.width, H = f.height;
  if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return out;
  // A frame whose buffer is shorter than its size says holds no pixels we can trust.
  if (!f.complete() || f.stride() % 4 != 0) return out;
  const auto stride = static_cast<int64_t>(f.stride() / 4);
  const bool bgra = f.order == platform::PixelOrder::BGRA;

  const int groups = (w + 7) / 8;
  std::vector<int32_t> starts(static_cast<size_t>(groups) * 8, 0), widths(starts.size(), 0);
  std::vector<float> acc(starts.size());
  for (int x = 0; x < w; ++x) {
    int64_t c0 = W * x / w, c1 = W * (x + 1) / w;
    starts[x] = static_cast<int32_t>(c0);
    widths[x] = static_cast<int32_t>(c1 - c0);
  }
  const auto* pixels = reinterpret_cast<const uint32_t*>(f.pixels());
  for (int y = 0; y < h; ++y) {
    int64_t r0 = H * y / h, r1 = H * (y + 1) / h;
    std::fill(acc.begin(), acc.end(), 0.0f);
    addBand(bgra, pixels + r0 * stride, stride, r1 - r0, starts.data(), widths.data(), acc.data(), groups);
    for (int x = 0; x < w; ++x) {
      int64_t n = static_cast<int64_t>(widths[x]) * (r1 - r0);
      if (n > 0) out[static_cast<size_t>(y) * w + x] = acc[x] / static_cast<float>(n);
    }
  }
  return out;
}

double rmse(std::span<const float> a, std::span<const float> b) {
  size_t n = std::min(a.size(), b.size());
  if (n == 0) return 0;
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    auto d = static_cast<double>(a[i] - b[i]);
    sum += d * d;
  }
  return std::sqrt(sum / static_cast<double>(n));
}

// [SECTION] Stitching the displays

Frame stitchImages(std::span<const Frame* const> frames) {
  Frame out;
  bool first = true;
  for (const Frame* f : frames) {
    if (!f) continue;
    out.width += f->width;
    out.height = std::max(out.height, f->height);
    // Parts in one order keep it; parts in different orders become RGBA.
    if (first) out.order = f->order;
    if (f->order != out.order) out.order = platform::PixelOrder::RGBA;
    first = false;
  }
  out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 0);
  size_t x = 0;
  const size_t pitch = static_cast<size_t>(out.width) * 4;
  for (const Frame* f : frames) {
    if (!f) continue;
    const size_t rowBytes = static_cast<size_t>(f->width) * 4;
    for (int y = 0; y < f->height; ++y) {
      const uint8_t* src = f->pixels() + y * f->stride();
      uint8_t* dst = out.rgba.data() + y * pitch + x * 4;
      if (f->order == out.order) {
        std::memcpy(dst, src, rowBytes);
        continue;
      }
      for (size_t i = 0; i < rowBytes; i += 4) {
        dst[i] = src[i + 2];
        dst[i + 1] = src[i + 1];
        dst[i + 2] = src[i];
        dst[i + 3] = src[i + 3];
      }
    }
    x += static_cast<size_t>(f->width);
  }
  return out;
}

namespace {

// For each target pixel along one axis: the first source pixel and the
// normalised weights of the source pixels that contribute.
struct Taps {
  std::vector<int> first;
  std::vector<int> count;
  std::vector<float> weights;  // count[j] entries per target pixel, in order
};

Taps tentTaps(int src, int dst) {
  Taps t;
  t.first.resize(dst);
  t.count.resize(dst);
  const double ratio = static_cast<double>(src) / dst;
  const double support = std::max(ratio, 1.0);
  for (int j = 0; j < dst; ++j) {
    double centre = (j + 0.5) * ratio - 0.5;
    int lo = std::max(0, static_cast<int>(std::ceil(centre - support)));
    int hi = std::min(src - 1, static_cast<int>(std::floor(centre + support)));
    size_t at = t.weights.size();
    double total = 0;
    int first = -1;
    for (int i = lo; i <= hi; ++i) {
      double wgt = 1.0 - std::abs(i - centre) / support;
      if (wgt <= 0) continue;
      if (first < 0) first = i;
      t.weights.push_back(static_cast<float>(wgt));
      total += wgt;
    }
    if (first < 0) {  // only when the centre falls outside the source: take the nearest pixel
      first = std::clamp(static_cast<int>(std::lround(centre)), 0, src - 1);
      t.weights.push_back(1.0f);
      total = 1.0;
    }
    for (size_t k = at; k < t.weights.size(); ++k) t.weights[k] = static_cast<float>(t.weights[k] / total);
    t.first[j] = first;
    t.count[j] = static_cast<int>(t.weights.size() - at);
  }
  return t;
}

uint8_t toByte(float v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

// [SECTION] Downscaling

Frame maybeDownscale(Frame img, double factor) {
  if (!(factor < 1.0)) return img;
  auto target = [&](int size) {
    double t = std::trunc(size * factor);
    return t < 1 ? 1 : static_cast<int>(t);
  };
  const int sw = img.width, sh = img.height;
  if (sw <= 0 || sh <= 0) return img;
  const int dw = target(sw), dh = target(sh);
  const Taps tx = tentTaps(sw, dw), ty = tentTaps(sh, dh);

  // Horizontal pass into floats, one row of the target width per source row.
  std::vector<float> mid(static_cast<size_t>(dw) * sh * 4);
  for (int y = 0; y < sh; ++y) {
    const uint8_t* src = img.pixels() + static_cast<size_t>(y) * img.stride();
    float* dst = mid.data() + static_cast<size_t>(y) * dw * 4;
    size_t wi = 0;
    for (int j = 0; j < dw; ++j) {
      float acc[4] = {0, 0, 0, 0};
      const uint8_t* p = src + static_cast<size_t>(tx.first[j]) * 4;
      for (int k = 0; k < tx.count[j]; ++k, p += 4) {
        float wgt = tx.weights[wi + k];
        for (int c = 0; c < 4; ++c) acc[c] += wgt * p[c];
      }
      wi += tx.count[j];
      std::memcpy(dst + static_cast<size_t>(j) * 4, acc, sizeof acc);
    }
  }

  // Each channel on its own: the result keeps the pixel order.
  Frame out;
  out.width = dw;
  out.height = dh;
  out.order = img.order;
  out.rgba.resize(static_cast<size_t>(dw) * dh * 4);
  std::vector<float> row(static_cast<size_t>(dw) * 4);
  size_t wi = 0;
  for (int i = 0; i < dh; ++i) {
    std::fill(row.begin(), row.end(), 0.0f);
    for (int k = 0; k < ty.count[i]; ++k) {
      float wgt = ty.weights[wi + k];
      const float* src = mid.data() + static_cast<size_t>(ty.first[i] + k) * dw * 4;
      for (size_t c = 0; c < row.size(); ++c) row[c] += wgt * src[c];
    }
    wi += ty.count[i];
    uint8_t* dst = out.rgba.data() + static_cast<size_t>(i) * dw * 4;
    for (size_t c = 0; c < row.size(); ++c) dst[c] = toByte(row[c]);
  }
  return out;
}

}  // namespace kestrune::capture
