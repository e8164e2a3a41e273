// recorder.db is a file that anyone can damage or edit: opening a mutated
// copy and reading everything from it must end in data or an error, never
// in a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "db/db.h"

namespace {

// One private directory per fuzzing process, emptied for every input.
const std::filesystem::path& workDir() {
  static const std::filesystem::path dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("kestrune-dbfuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  const fs::path& dir = workDir();
  std::error_code ec;
  for (const char* name : {"recorder.db", "recorder.db-wal", "recorder.db-shm"}) fs::remove(dir / name, ec);
  {
    std::ofstream f(dir / kestrune::db::kFileName, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  if (!kestrune::db::Open(dir.string())) return 0;
  if (auto shots = kestrune::db::List()) {
    int n = 0;
    for (const auto& s : *shots) {
      if (++n > 64) break;
      (void)kestrune::db::LoadJPEG(s.ID);
    }
  }
  (void)kestrune::db::ListFiltered("a");
  (void)kestrune::db::Stats();
  (void)kestrune::db::ProcessStats(kestrune::TimePoint{});
  kestrune::db::Close();
  return 0;
}
