// The accessibility bus as the X11 desktop asks it: the name a process gives
// its active top-level window.
#pragma once

#include <map>
#include <string>

using GDBusConnection = struct _GDBusConnection;

namespace kestrune::platform::x11 {

class Accessibility {
 public:
  Accessibility() = default;
  ~Accessibility();
  Accessibility(const Accessibility&) = delete;
  Accessibility& operator=(const Accessibility&) = delete;

  // The accessible name of the process's active top-level window (or else
  // of the one whose name begins with the title); empty when the process
  // offers none, one of its windows does not answer, or the bus cannot be
  // reached. Each question waits a second at most.
  std::string ActiveFrameName(long pid, const std::string& title);

 private:
  bool connect();
  GDBusConnection* bus_ = nullptr;
  std::map<long, std::string> apps_;  // process id -> its connection on the bus
};

}  // namespace kestrune::platform::x11
