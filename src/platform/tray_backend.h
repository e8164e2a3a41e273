// Between the tray's shared half (tray.cpp: the items, texts, callbacks and
// the quit sequence) and the half that talks to the system (GTK or Win32).
// Not for the program: it sees platform/tray.h only.
#pragma once

#include <functional>
#include <string>

#include "platform/tray.h"

namespace kestrune::platform::tray {

// What the shared half keeps of one menu entry.
struct ItemState {
  Item* item = nullptr;
  bool separator = false;
  std::string title;
  bool disabled = false;
};

// Read by a backend on its thread.
ItemState ItemAt(int id);
int ItemCount();
// The icon's tooltip: the last SetTooltip, else the SetTitle text.
std::string ShownTooltip();

// Told by a backend, on its loop thread.
// The loop is about to run and the icon exists: starts the ready callback
// (or ends the loop at once when Quit came first).
void LoopStarting();
// The system asks the program to end (signal, log-off, shut-down).
void QuitRequested();
// The session ends (after QuitRequested): ends the loop if the quit has not
// yet, then runs the session-end callback.
void SessionEnding();
// The loop has ended, by Quit or because the session went away.
void LoopEnded();
// Runs the exit callback unless it has run (at most once per process).
void RunExit();
// The connection to the desktop is gone for good: runs the display-lost
// callback (the caller then runs the exit callback and ends the process).
void DisplayLost();
// Runs f where an exception must not pass into the system's C code (a loop
// callback, a window procedure): one that escapes goes to the fault callback.
// True when f returned normally.
bool Guarded(const char* where, const std::function<void()>& f) noexcept;

namespace backend {

// Everything below but Post and OnLoopThread runs on the backend's loop
// thread; the shared half never holds its lock while calling them.

// Sets up the icon and runs the loop until EndLoop; calls LoopStarting once
// the loop runs and LoopEnded after it. Fails when no desktop can be reached.
Status Run();
// Runs f on the loop thread, in posting order; before Run, at its start.
void Post(std::function<void()> f);
bool OnLoopThread();

void ItemAdded(int id);
void ItemChanged(int id);
void TooltipChanged();
void IconChanged(const Icon& icon);
void ShowNotice(const std::string& title, const std::string& text);
// Quit: the icon goes, then (after the exit callback) the loop ends.
void HideIcon();
void EndLoop();

}  // namespace backend

}  // namespace kestrune::platform::tray
