// Where benchmarks keep their databases.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace kestrune::bench {

// On tmpfs by default: the disk's flush times would drown the differences
// being measured. KESTRUNE_BENCH_DIR picks another place.
inline std::filesystem::path benchRoot() {
  if (const char* d = std::getenv("KESTRUNE_BENCH_DIR")) return d;
  if (std::filesystem::is_directory("/dev/shm")) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

inline std::string freshDir(const std::string& name) {
  const auto dir = benchRoot() / ("kestrune-bench-" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir.string();
}

}  // namespace kestrune::bench
