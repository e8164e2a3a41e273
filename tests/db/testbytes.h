// Deterministic stand-ins for image bytes, shared by tests, helper programs
// and benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace kestrune::testing {

// Bytes that differ per seed; `compressible` repeats a short pattern.
inline std::vector<uint8_t> bytesFor(uint64_t seed, size_t n, bool compressible = false) {
  std::vector<uint8_t> out(n);
  std::mt19937_64 rng(seed);
  for (size_t i = 0; i < n; ++i) {
    out[i] = compressible ? static_cast<uint8_t>("screenshot-"[i % 11] + (seed % 7)) : static_cast<uint8_t>(rng());
  }
  return out;
}

}  // namespace kestrune::testing
