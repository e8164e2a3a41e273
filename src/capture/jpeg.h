// JPEG encoding for storage; jpeg/decode.h reads shots back.
#pragma once

#include <cstdint>
#include <vector>

#include "common/error.h"
#include "platform/screen.h"

namespace kestrune::capture {

// Sides of 65,536 pixels or more cannot be stored in a JPEG header.
inline constexpr int kMaxJpegSide = 65535;

// Baseline JPEG, 4:2:0, quality clamped to 1..100 with the IJG scaling.
// Alpha is ignored.
Result<std::vector<uint8_t>> EncodeJPEG(const platform::Frame& f, int64_t quality);

}  // namespace kestrune::capture
