// JPEG encoding for storage and decoding for display.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "common/error.h"
#include "platform/screen.h"

namespace kestrune::capture {

// Sides of 65,536 pixels or more cannot be stored in a JPEG header.
inline constexpr int kMaxJpegSide = 65535;
// Decoding refuses images with more pixels than this (a few bytes of header
// can claim gigabytes).
inline constexpr int64_t kMaxDecodePixels = int64_t{1} << 27;

// Baseline JPEG, 4:2:0, quality clamped to 1..100 with the IJG scaling.
// Alpha is ignored.
Result<std::vector<uint8_t>> EncodeJPEG(const platform::Frame& f, int64_t quality);

// An opaque RGBA frame. Corrupt, truncated or oversized input is an error.
Result<platform::Frame> DecodeJPEG(std::span<const uint8_t> jpeg);

}  // namespace kestrune::capture
