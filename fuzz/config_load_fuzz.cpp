// Any bytes as a configuration file: a record or an error, never a crash.
// A record that decodes must also survive a write and a second read.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "config/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrune::config;
  auto c = Decode(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!c) return 0;
  auto text = Encode(*c);
  if (!text) return 0;  // a text field that is not UTF-8 cannot be written
  auto back = Decode(*text);
  // NaN never equals itself; compare the rest.
  if (!back) std::abort();
  Config a = *c, b = *back;
  if (a.ChangeThreshold != a.ChangeThreshold) a.ChangeThreshold = b.ChangeThreshold = 0;
  if (a.ScaleFactor != a.ScaleFactor) a.ScaleFactor = b.ScaleFactor = 0;
  if (!(a == b)) std::abort();
  return 0;
}
