// Checks for the plain test programs of the Windows build (no GoogleTest
// for mingw): every check is printed, and the program ends with status 1
// when any failed.
#pragma once

#include <cstdio>
#include <string>

#include <fmt/format.h>

namespace kestrune::testing {

// How many checks failed so far.
inline int& checkFailures() {
  static int n = 0;
  return n;
}

inline void check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
  if (!ok) ++checkFailures();
}

template <class A, class B>
void checkEq(const A& got, const B& want, const std::string& what) {
  const bool ok = got == want;
  check(ok, ok ? what : fmt::format("{}: got {}, want {}", what, got, want));
}

}  // namespace kestrune::testing
