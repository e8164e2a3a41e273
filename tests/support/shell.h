// Running a shell command and reading what it printed.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <optional>
#include <string>

namespace kestrune::testing {

// What happens to the command's standard error.
enum class Stderr { Merged, Dropped };

// Output and exit status of a command; status -1 when it did not exit
// normally or could not be started.
struct RunResult {
  int status = -1;
  std::string out;
};

inline RunResult run(const std::string& cmd, Stderr err = Stderr::Merged) {
  RunResult r;
  FILE* p = ::popen((cmd + (err == Stderr::Merged ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int st = ::pclose(p);
  r.status = st != -1 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// The standard output of a command that succeeded; nullopt when it failed.
inline std::optional<std::string> sh(const std::string& cmd) {
  RunResult r = run(cmd, Stderr::Dropped);
  if (r.status != 0) return std::nullopt;
  return std::move(r.out);
}

}  // namespace kestrune::testing
