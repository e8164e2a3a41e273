// The one-instance guard, and what a later start asks of the running one.
#pragma once

#include <functional>

namespace kestrune::platform {

// True when this process may run: the first instance of the logon session,
// or a guard that cannot be set up. The guard lives until the process ends;
// later starts' requests are answered from here on.
bool AcquireSingleInstance();

// A later start (AcquireSingleInstance returned false): asks the instance
// that runs to open its main window, so that a start always shows something.
// Returns at once; a request nobody takes is dropped.
void AskRunningInstanceToOpen();

// What the running instance does when asked, or when its tray icon is
// double-clicked. Runs on a thread of the platform's; a request before this is
// set is dropped.
void OnOpenRequest(std::function<void()> handler);

// Quitting: stops and joins the thread that AcquireSingleInstance started to
// answer later starts (Linux: on the socket beside the lock); no request is
// answered after it. Nothing to do where the tray's window receives them
// (Windows).
void StopServingOpenRequests();

// Runs the handler (the platform's backends call it).
void OpenRequested();

// The name of the window message a later start sends to the tray window
// (Windows), or the socket's file name beside the lock (Linux).
inline constexpr char kOpenRequestName[] = "Kestrune_OpenGallery_v1";

}  // namespace kestrune::platform
