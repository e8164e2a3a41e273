// The program's lifetime in one owner: every thread it starts is held here
// (or by an object held here), and quitting stops and joins them all before
// main returns.
#pragma once

#include <mutex>
#include <thread>

#include "common/error.h"
#include "config/config.h"
#include "ocr/worker.h"
#include "tray/tray.h"

namespace kestrune::app {

class App {
 public:
  // Starts what runs beside the tray: text recognition and the retention
  // task. The database and the event log are open; the single-instance
  // guard answers later starts (stopped at the ending).
  explicit App(const config::Config& cfg);
  ~App() { shutdown(); }
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The tray on the calling thread until the program quits (the menu, a
  // signal, the session's end), then the ending: threads stopped and
  // joined, exports cancelled, the database closed. The tray's error when
  // no desktop could be reached.
  Status Run();

 private:
  void shutdown();
  void displayLost();

  ocr::Worker recognition_;
  traymenu::Tray tray_;
  std::jthread retention_;
  std::once_flag ended_;
};

}  // namespace kestrune::app
