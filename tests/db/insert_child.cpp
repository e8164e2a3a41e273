// Inserts rows until it is killed and prints "<run> <seq>" after each Insert
// that returned success. Row seq of run r has captured_at r*1000000+seq and
// the bytes crashRowBytes(r*1000000+seq). Usage: db_insert_child <dir> <run>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "db/crashrow.h"
#include "db/db.h"

int main(int argc, char** argv) {
  using namespace kestrune;
  if (argc != 3) return 2;
  const int run = std::atoi(argv[2]);
  if (auto s = db::Open(argv[1]); !s) {
    std::fprintf(stderr, "open: %s\n", s.error().text().c_str());
    return 1;
  }
  auto sid = db::NewSession(fmt::format("run-{}", run));
  if (!sid) return 1;
  for (int64_t seq = 0; seq < 100000; ++seq) {
    const int64_t key = run * int64_t{1000000} + seq;
    const auto bytes = testing::crashRowBytes(key);
    if (auto s = db::Insert({.SessionID = *sid, .CapturedAt = FromUnixMs(key),
                             .WindowTitle = fmt::format("run {}", run), .ProcessName = "child", .Width = 1, .Height = 1,
                             .Jpeg = bytes}); !s) {
      std::fprintf(stderr, "insert: %s\n", s.error().text().c_str());
      return 1;
    }
    // One write per line, so a kill never leaves half an acknowledgement.
    const std::string line = fmt::format("{} {}\n", run, seq);
    if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
  }
  return 0;
}
