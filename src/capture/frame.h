// Pure image functions of the capture loop: grey thumbnails and their
// distance, joining the frames of several displays, and scaling.
#pragma once

#include <span>
#include <vector>

#include "platform/screen.h"

namespace kestrune::capture {

using platform::Frame;

// w x h grey values (0..255), row-major.
using Thumbnail = std::vector<float>;

inline constexpr int kThumbSize = 64;

// Box-filtered grey thumbnail: each cell is the mean of the grey values of
// the pixels it covers, summed in 32-bit floats in reading order; cells that
// cover no pixel stay 0.
Thumbnail downsample(const Frame& f, int w, int h);

// Root-mean-square difference over the shorter of the two.
double rmse(std::span<const float> a, std::span<const float> b);

// The present frames side by side in sequence order, aligned at the top; a
// null entry is a display that failed and takes no room. The rest of the
// result is transparent black. The result has the parts' pixel order when
// they share one, else RGBA.
Frame stitchImages(std::span<const Frame* const> frames);

// The image itself for a factor of 1 or more (moved through, not copied);
// otherwise a new frame of the truncated size and the same pixel order,
// resampled with a tent kernel widened by the ratio when shrinking.
Frame maybeDownscale(Frame img, double factor);

}  // namespace kestrune::capture
