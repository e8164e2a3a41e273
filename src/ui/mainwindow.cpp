// The window shell: the UI thread, its event-driven frame loop, the sidebar
// with the record control, and the choice of the view drawn beside it.
//
// Index of this file:
//   [SECTION] What other threads hand the window
//   [SECTION] The sidebar and the record control
//   [SECTION] A frame
//   [SECTION] The UI thread's loop
//   [SECTION] Entry points
#include "ui/mainwindow.h"

#include <GLFW/glfw3.h>
#include <backends/imgui_impl_glfw.h>
#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "common/chan.h"
#include "eventlog/eventlog.h"
#include "state/state.h"
#include "ui/fonts.h"
#include "ui/native.h"
#include "ui/place.h"
#include "ui/placement.h"
#include "ui/record.h"
#include "ui/texture.h"
#include "ui/trace.h"
#include "ui/views/gallery_view.h"
#include "ui/views/logs.h"
#include "ui/views/privacy.h"
#include "ui/views/settings.h"
#include "ui/views/stats.h"
#include "ui/views/vacuum.h"
#include "ui/widgets.h"

namespace kestrune::ui {

namespace {

using SteadyClock = std::chrono::steady_clock;

// --- the window handle, shared with other threads ---------------------------

enum class Phase { Closed, Building, Open };

// [SECTION] What other threads hand the window

struct Shared {
  std::mutex mu;  // guards everything here, and the wake-up of Invalidate
  Phase phase = Phase::Closed;
  GLFWwindow* window = nullptr;
  bool ended = false;  // the program quits: no window opens again
  // Window threads, the newest last, each with a flag set as it returns.
  // A closed window's thread may still be letting go of a connection killed
  // from outside; the next window does not wait for it (joining it first
  // made Mesa's renderer crash in the next window). Returned threads are
  // joined at the next opening, the rest at the end. Last: joined before the
  // rest goes.
  struct Run {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> returned;
  };
  std::vector<Run> threads;
};
Shared& shared() {
  static Shared s;
  return s;
}
Chan<View>& viewCh() {
  static Chan<View> ch;
  return ch;
}
std::atomic<bool> endWanted{false};  // EndMainWindow: a window being built closes too
std::atomic<bool> raiseWanted{false};
std::atomic<bool> redrawWanted{false};

// The longest the loop sleeps: a connection lost while it waits leaves the
// toolkit's plain wait spinning for ever, a wait with a limit returns.
constexpr double kLongestWait = 1.0;

// --- per-window state, owned by the UI thread --------------------------------

struct mainWindowState {
  View activeView = View::Gallery;
  galleryState gallery;
  galleryView galleryGpu;
  statsState stats;
  settingsState settings;
  vacuumState vacuum;
  privacyState privacy;
  logPanelState logs;
  // Where the user went while a form held unsaved edits: another view, or
  // the window closed; taken once the form's question lets go.
  struct Leaving {
    bool close = false;
    View view = View::Gallery;
  };
  std::optional<Leaving> leaving;
  bool closeNow = false;  // the question let the window close
};

struct Loop {
  GLFWwindow* window = nullptr;
  Theme theme;
  DrawFrame frame;
  bool inputSeen = false;   // an input event arrived since the last frame
  bool askOnClose = false;  // the shown form holds unsaved edits
  bool closeAsked = false;  // the user closed the window then; not yet let go
  bool rescale = false;     // the content scale changed
  float scale = 1;
};
Loop* loop = nullptr;  // the UI thread's; set while its window lives

void markInput() {
  if (loop) loop->inputSeen = true;
}

// Our callbacks run first; the toolkit's backend chains to them.
void installCallbacks(GLFWwindow* w) {
  glfwSetCursorPosCallback(w, [](GLFWwindow*, double, double) { markInput(); });
  glfwSetMouseButtonCallback(w, [](GLFWwindow*, int, int, int) { markInput(); });
  glfwSetScrollCallback(w, [](GLFWwindow*, double, double) { markInput(); });
  glfwSetKeyCallback(w, [](GLFWwindow*, int, int, int, int) { markInput(); });
  glfwSetCharCallback(w, [](GLFWwindow*, unsigned int) { markInput(); });
  glfwSetCursorEnterCallback(w, [](GLFWwindow*, int) { markInput(); });
  glfwSetWindowFocusCallback(w, [](GLFWwindow*, int) { markInput(); });
  glfwSetFramebufferSizeCallback(w, [](GLFWwindow*, int, int) { markInput(); });
  glfwSetWindowRefreshCallback(w, [](GLFWwindow*) { markInput(); });
  // A move changes nothing drawn, but the traced frame carries the place.
  glfwSetWindowPosCallback(w, [](GLFWwindow*, int, int) {
    if (TraceEnabled()) markInput();
  });
  // Closing is asked first where a form holds unsaved edits: the loop decides.
  glfwSetWindowCloseCallback(w, [](GLFWwindow* win) {
    if (loop == nullptr || !loop->askOnClose) return;
    glfwSetWindowShouldClose(win, GLFW_FALSE);
    loop->closeAsked = true;
    markInput();
  });
  glfwSetWindowContentScaleCallback(w, [](GLFWwindow*, float x, float) {
    if (loop && x > 0 && x != loop->scale) {
      loop->scale = x;
      loop->rescale = true;
    }
    markInput();
  });
}

// --- drawing -----------------------------------------------------------------

// [SECTION] The sidebar and the record control

struct NavItem {
  const char* label;
  View view;
};
constexpr NavItem kNav[] = {{"Galerie", View::Gallery},
                            {"Statistiken", View::Statistics},
                            {"Einstellungen", View::Settings},
                            {"Aufraeumen", View::Cleanup},
                            {"Datenschutz", View::Privacy},
                            {"Logs", View::Logs}};

// The question of the shown form when it holds unsaved edits, else none.
LeaveQuestion* editedForm(mainWindowState& st) {
  if (st.activeView == View::Settings && settingsChanged(st.settings)) return &st.settings.leave;
  if (st.activeView == View::Privacy && privacyChanged(st.privacy)) return &st.privacy.leave;
  return nullptr;
}

void showView(mainWindowState& st, View view) {
  st.activeView = view;
  // These entries start their views afresh; a tray request does not.
  if (view == View::Settings) st.settings = newSettingsState();
  if (view == View::Cleanup) loadTotals(st.vacuum);
  if (view == View::Privacy) st.privacy = newPrivacyState();
}

// Leaving a form with unsaved edits asks first; the answer decides.
void requestLeave(mainWindowState& st, mainWindowState::Leaving to) {
  if (LeaveQuestion* q = editedForm(st)) {
    q->open = true;
    st.leaving = to;
    return;
  }
  if (to.close) {
    st.closeNow = true;
  } else {
    showView(st, to.view);
  }
}

// The shown form was left ("Abbrechen", or the question answered so): to
// where the user was going, else to the gallery.
void formLeft(mainWindowState& st) {
  const auto to = std::exchange(st.leaving, std::nullopt);
  if (!to) {
    st.activeView = View::Gallery;
  } else if (to->close) {
    st.closeNow = true;
  } else {
    showView(st, to->view);
  }
}

// A question answered with "Abbrechen", or left by a tray request: the
// user stays where the form is.
void dropLeaving(mainWindowState& st) {
  if (st.leaving && !st.settings.leave.open && !st.privacy.leave.open) st.leaving.reset();
}

void drawRecordControl(DrawFrame& f, const Box& b) {
  const bool paused = state::IsPaused();
  const Box in = inset(b, f.dp(8), f.dp(14), f.dp(12), f.dp(14));
  const float ls = lineHeight(f, TextSize::Small);
  const auto parts = column(in, {rigid(ls), rigid(f.dp(8)), rigid(buttonHeight(f))});
  const Box& status = parts[0];
  const std::string shown = recordStatusText(paused, state::CurrentHold());
  const bool recording = shown == "Aufnahme aktiv";
  fillCircle(f, status.x + f.dp(4.5f), status.y + status.h / 2, f.dp(9), recording ? palette::recording : palette::paused);
  text(f, TextSize::Small, palette::status, status.x + f.dp(17), status.y, shown);
  Trace("recordStatus", shown, status);
  if (buttonAs(f, "pause", paused ? "Fortsetzen" : "Pausieren", parts[2],
               paused ? palette::resumeButton : palette::pauseButton)) {
    state::TogglePause();
  }
}

float recordControlHeight(const DrawFrame& f) {
  return f.dp(8) + lineHeight(f, TextSize::Small) + f.dp(8) + buttonHeight(f) + f.dp(12);
}

void drawSidebar(DrawFrame& f, mainWindowState& st, const Box& b) {
  fill(f, b, palette::sidebar);
  const float headH = f.dp(14) + lineHeight(f, TextSize::Small) + lineHeight(f, TextSize::Caption) + f.dp(14);
  const float entryH = f.dp(44);
  const auto parts = column(b, {rigid(headH), rigid(static_cast<float>(std::size(kNav)) * entryH), flexed(), rigid(recordControlHeight(f))});

  const Box head = inset(parts[0], f.dp(14), f.dp(8), f.dp(14), f.dp(14));
  text(f, TextSize::Small, palette::accent, head.x, head.y, "Kestrune");
  text(f, TextSize::Caption, palette::version, head.x, head.y + lineHeight(f, TextSize::Small), KESTRUNE_VERSION);

  for (size_t i = 0; i < std::size(kNav); ++i) {
    const NavItem& item = kNav[i];
    const Box e{b.x, parts[1].y + static_cast<float>(i) * entryH, b.w, entryH};
    const bool active = st.activeView == item.view;
    if (active) {
      fill(f, e, palette::activeEntry);
      fill(f, {e.x, e.y, f.dp(3), e.h}, palette::accent);
    }
    if (clickable(f, item.label, e)) requestLeave(st, {.close = false, .view = item.view});
    textLeft(f, TextSize::Base, active ? palette::entryActive : palette::entryInactive,
             inset(e, 0, f.dp(8), 0, f.dp(18)), item.label);
  }
  drawRecordControl(f, parts[3]);
}

// [SECTION] A frame

void drawMainWindow(DrawFrame& f, mainWindowState& st, float w, float h) {
  const auto parts = row({0, 0, w, h}, {rigid(f.dp(160)), rigid(f.dp(1)), flexed()});
  drawSidebar(f, st, parts[0]);
  fill(f, parts[1], palette::separator);
  switch (st.activeView) {
    case View::Gallery:
      drawGallery(f, st.gallery, st.galleryGpu, parts[2]);
      break;
    case View::Statistics:
      drawStats(f, st.stats, parts[2]);
      break;
    case View::Settings:
      drawSettingsForm(f, st.settings, parts[2], [&st] { formLeft(st); });
      break;
    case View::Logs:
      drawLogPanel(f, st.logs, parts[2]);
      break;
    case View::Cleanup:
      drawVacuumPanel(f, st.vacuum, parts[2]);
      break;
    case View::Privacy:
      drawPrivacyForm(f, st.privacy, parts[2], [&st] { formLeft(st); });
      break;
  }
  dropLeaving(st);
}

// What the desktop handed the toolkit for this frame, as the toolkit's own
// checks want it: a window taken away from outside can leave any value here,
// and every failed check of the toolkit is an abort.
bool saneInput(const ImGuiIO& io) {
  auto fine = [](float v) { return std::isfinite(v) && v >= 0; };
  return fine(io.DisplaySize.x) && fine(io.DisplaySize.y) && fine(io.DisplayFramebufferScale.x) &&
         fine(io.DisplayFramebufferScale.y) && std::isfinite(io.DeltaTime) && io.DeltaTime > 0;
}

// One frame: toolkit frame, our layout in one borderless full-window
// toolkit window, then the draw data. False when the frame was not drawn,
// as the window's size or clock made no sense.
bool renderFrame(Loop& lp, mainWindowState& st) {
  if (lp.rescale || FontsWanted()) {
    BuildFonts(lp.theme, lp.scale);
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
    lp.rescale = false;
  }
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplGlfw_NewFrame();
  if (!saneInput(ImGui::GetIO())) return false;
  ImGui::NewFrame();

  int fbw = 0, fbh = 0;
  glfwGetFramebufferSize(lp.window, &fbw, &fbh);
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(io.DisplaySize);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::Begin("##main", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBackground |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse |
                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoNav);
  DrawFrame& f = lp.frame;
  f.theme = &lp.theme;
  f.draw = ImGui::GetWindowDrawList();
  f.now = SteadyClock::now();
  f.animating = false;
  f.wakeAt.reset();
  drawMainWindow(f, st, io.DisplaySize.x, io.DisplaySize.y);
  endWidgets(f);
  ImGui::End();
  ImGui::PopStyleVar(2);
  ImGui::Render();

  ClearWindow(fbw, fbh, 1, 1, 1);
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  glfwSwapBuffers(lp.window);

  if (TraceEnabled()) {
    int x = 0, y = 0, w = 0, h = 0;
    glfwGetWindowPos(lp.window, &x, &y);
    glfwGetWindowSize(lp.window, &w, &h);
    TraceFrame(x, y, w, h, lp.scale, static_cast<int>(st.activeView));
  }
  return true;
}

// [SECTION] The UI thread's loop

void setPhase(Phase p, GLFWwindow* w) {
  Shared& s = shared();
  std::lock_guard lk(s.mu);
  s.phase = p;
  s.window = w;
}

// New shots are taken into the views at most once per capture interval.
Nanos followInterval() {
  return std::chrono::seconds(std::max<int64_t>(state::Config().IntervalSeconds, 1));
}

// The views follow the database: the database's change hook wakes the loop.
void followDatabase(mainWindowState& st) {
  const auto now = SteadyClock::now();
  followChanges(st.gallery, now, followInterval());
  followStats(st.stats, now, followInterval());
  followTotals(st.vacuum);
}

// How long the loop may sleep: until the next playback step, a little for
// a running ripple, new shots the views wait to take in, or until an event.
double waitSeconds(const mainWindowState& st, const DrawFrame& f) {
  if (f.animating || st.gallery.more) return 1.0 / 60;
  if (f.wakeAt) {
    const auto left = *f.wakeAt - SteadyClock::now();
    return std::max(0.0, std::chrono::duration<double>(left).count()) + 0.001;
  }
  if (auto due = followDue(st.gallery, SteadyClock::now(), followInterval())) {
    return std::chrono::duration<double>(*due).count() + 0.001;
  }
  // The log panel follows new entries.
  if (st.activeView == View::Logs) return std::chrono::duration<double>(kLogRedraw).count();
  if (st.activeView == View::Gallery && st.gallery.playing && !st.gallery.entries.empty()) {
    const auto left = st.gallery.nextAdvance - SteadyClock::now();
    // Wake just after the step falls due ("after", not "at").
    return std::max(0.0, std::chrono::duration<double>(left).count()) + 0.001;
  }
  return -1;  // no timeout
}

// The view states, in their order; reading a long list takes as long as
// creating the window, so the two run side by side.
std::unique_ptr<mainWindowState> buildStates(View view) {
  auto st = std::make_unique<mainWindowState>();
  st->activeView = view;
  st->gallery = newGalleryState();
  loadCurrent(st->gallery);
  st->stats = newStatsState();
  load(st->stats);
  st->settings = newSettingsState();
  st->vacuum = newVacuumState();
  loadTotals(st->vacuum);
  st->privacy = newPrivacyState();
  return st;
}

// The monitor under the window's centre (where the system put it), else the
// primary one; the window is shrunk and moved to fit its work area (at a
// large scale the dp size can be taller than the screen), unless it is at a
// kept place that fits. Returns the window's place; empty when no work area
// is known.
Placement fitIntoWorkArea(GLFWwindow* window, bool keepPlace) {
  int x = 0, y = 0, w = 0, h = 0;
  glfwGetWindowPos(window, &x, &y);
  glfwGetWindowSize(window, &w, &h);
  GLFWmonitor* on = glfwGetPrimaryMonitor();
  int count = 0;
  GLFWmonitor** monitors = glfwGetMonitors(&count);
  for (int i = 0; i < count; ++i) {
    Placement m;
    glfwGetMonitorWorkarea(monitors[i], &m.x, &m.y, &m.w, &m.h);
    const int cx = x + w / 2, cy = y + h / 2;
    if (cx >= m.x && cx < m.x + m.w && cy >= m.y && cy < m.y + m.h) {
      on = monitors[i];
      break;
    }
  }
  if (on == nullptr) return {};
  Placement work;
  glfwGetMonitorWorkarea(on, &work.x, &work.y, &work.w, &work.h);
  if (work.w <= 0 || work.h <= 0) return {};
  FrameEdges frame;
  glfwGetWindowFrameSize(window, &frame.left, &frame.top, &frame.right, &frame.bottom);
  // A place kept from the last opening stays where it still fits.
  if (keepPlace && x - frame.left >= work.x && y - frame.top >= work.y &&
      x + w + frame.right <= work.x + work.w && y + h + frame.bottom <= work.y + work.h) {
    return Placement{x, y, w, h};
  }
  const Placement p = placeInWorkArea(w, h, work, frame);
  if (p.w != w || p.h != h) glfwSetWindowSize(window, p.w, p.h);
  glfwSetWindowPos(window, p.x, p.y);
  return p;
}

void runMainWindow(View view) {
  auto building = std::async(std::launch::async, buildStates, view);

  glfwSetErrorCallback([](int, const char* msg) { eventlog::Add("Fenster: {}", msg); });
  if (!glfwInit()) {
    building.wait();
    setPhase(Phase::Closed, nullptr);
    return;
  }
  // Sizes are given in dp: the window is scaled to its monitor's content
  // scale. No multisampling: software renderers then draw nothing.
  glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
  glfwWindowHint(GLFW_SAMPLES, 0);
  // Hidden until it stands at its place, fitted into its monitor's work area.
  glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
  // The place and size of the last opening, in pixels as they were: not
  // scaled again.
  const std::optional<WindowPlace> place = LoadPlace(kPlaceFile);
  if (place) glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_FALSE);
  const SizeDp size = keptWindowSize();
  GLFWwindow* window = glfwCreateWindow(place ? place->w : static_cast<int>(size.w),
                                        place ? place->h : static_cast<int>(size.h), "Kestrune", nullptr, nullptr);
  if (window == nullptr) {
    glfwTerminate();
    building.wait();
    setPhase(Phase::Closed, nullptr);
    return;
  }
  // Kept until glfwTerminate has closed the window's connection.
  std::unique_ptr<platform::WindowWatch> watch = WatchWindow(window);
  glfwMakeContextCurrent(window);
  glfwSwapInterval(1);
  LoadGL();

  Loop lp;
  lp.window = window;
  float sy = 1;
  glfwGetWindowContentScale(window, &lp.scale, &sy);
  if (lp.scale <= 0) lp.scale = 1;
  // Below this size the controls would overlap.
  const int minW = static_cast<int>(kMinWindowWidthDp * lp.scale), minH = static_cast<int>(kMinWindowHeightDp * lp.scale);
  if (place) {
    const WindowPlace p = atLeast(*place, minW, minH);
    glfwSetWindowSize(window, p.w, p.h);
    glfwSetWindowPos(window, p.x, p.y);
  }
  // A minimum the work area cannot hold would push the window past the
  // screen's edge again: then the window has none.
  const Placement fitted = fitIntoWorkArea(window, place.has_value());
  if (fitted.w <= 0 || (minW <= fitted.w && minH <= fitted.h)) {
    glfwSetWindowSizeLimits(window, minW, minH, GLFW_DONT_CARE, GLFW_DONT_CARE);
  }
  glfwShowWindow(window);
  loop = &lp;
  installCallbacks(window);

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  // Frames are drawn on events only: a blinking cursor would need a timer.
  io.ConfigInputTextCursorBlink = false;
  ImGui_ImplGlfw_InitForOpenGL(window, true);
  ImGui_ImplOpenGL3_Init("#version 130");
  resetWidgets();
  ResetFonts();
  BuildFonts(lp.theme, lp.scale);
  std::unique_ptr<mainWindowState> st = building.get();

  setPhase(Phase::Open, window);
  db::SetChangeHook(Invalidate);

  int extraFrames = 2;
  // A window destroyed or a connection lost from outside is a closed window.
  while (!glfwWindowShouldClose(window) && !st->closeNow && !watch->Gone() && !endWanted.load()) {
    bool wanted = extraFrames > 0;
    if (wanted) {
      glfwPollEvents();
    } else if (const double wait = waitSeconds(*st, lp.frame); wait >= 0) {
      glfwWaitEventsTimeout(std::min(wait, kLongestWait));
      wanted = true;
    } else {
      glfwWaitEventsTimeout(kLongestWait);
    }
    if (std::exchange(lp.closeAsked, false)) requestLeave(*st, {.close = true});
    if (st->closeNow || glfwWindowShouldClose(window) || watch->Gone()) break;
    // A wait that only ran out draws nothing.
    wanted = redrawWanted.exchange(false) || lp.inputSeen || wanted;
    if (raiseWanted.exchange(false)) {
      glfwShowWindow(window);
      if (glfwGetWindowAttrib(window, GLFW_ICONIFIED)) glfwRestoreWindow(window);
      glfwSetWindowAttrib(window, GLFW_FLOATING, GLFW_TRUE);
      glfwFocusWindow(window);
    }
    if (auto v = viewCh().tryRecv()) {
      st->activeView = *v;
      // A question left open stays unanswered: the edits stay in the form.
      st->settings.leave.open = st->privacy.leave.open = false;
      st->leaving.reset();
      wanted = true;
    }
    if (!wanted) continue;
    // A search still being read takes its next page between frames, not
    // before the frame that answers a key or click.
    if (!lp.inputSeen) readMore(st->gallery, st->gallery.paging.page);
    // The toolkit needs a few frames after input for hover and popups.
    if (lp.inputSeen) {
      extraFrames = 2;
      lp.inputSeen = false;
    } else if (extraFrames > 0) {
      --extraFrames;
    }
    followDatabase(*st);
    renderFrame(lp, *st);
    lp.askOnClose = editedForm(*st) != nullptr;
  }

  db::SetChangeHook({});
  {
    WindowPlace p;
    glfwGetWindowPos(window, &p.x, &p.y);
    glfwGetWindowSize(window, &p.w, &p.h);
    if (p.w > 0 && p.h > 0) {
      if (!SavePlace(kPlaceFile, p)) eventlog::AddText("Fenster: Position nicht gespeichert");
      keepWindowSize({static_cast<float>(p.w) / lp.scale, static_cast<float>(p.h) / lp.scale});
    }
  }
  setPhase(Phase::Closed, nullptr);
  st->galleryGpu.tex.release();
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplGlfw_Shutdown();
  ImGui::DestroyContext();
  ResetFonts();
  loop = nullptr;
  // The window may be gone already: its errors are no one else's business.
  watch->Quietly([window] { glfwDestroyWindow(window); });
  glfwTerminate();
}

}  // namespace

// [SECTION] Entry points

void OpenMainWindow(View view) {
  Shared& s = shared();
  Phase was;
  std::vector<Shared::Run> done;
  {
    std::lock_guard lk(s.mu);
    if (s.ended) return;
    was = s.phase;
    if (was == Phase::Closed) {
      // A request left behind by a window that closed as it came is stale;
      // dropped before any request for the new window can arrive.
      (void)viewCh().tryRecv();
      std::erase_if(s.threads, [&done](Shared::Run& r) {
        if (!r.returned->load()) return false;
        done.push_back(std::move(r));
        return true;
      });
      auto returned = std::make_shared<std::atomic<bool>>(false);
      s.phase = Phase::Building;
      s.threads.push_back({std::jthread([view, returned] {
                             runMainWindow(view);
                             returned->store(true);
                           }),
                           returned});
    }
  }
  done.clear();  // joins threads that have returned: no wait
  if (was == Phase::Closed) return;
  // Open, or still being built: the view is switched at its next frame; the
  // first request wins until then.
  viewCh().trySend(view);
  if (was == Phase::Open) {
    raiseWanted = true;
    Invalidate();
  }
}

void Invalidate() {
  Shared& s = shared();
  std::lock_guard lk(s.mu);
  if (s.window == nullptr) return;
  redrawWanted = true;
  glfwPostEmptyEvent();
}

void CloseMainWindow() {
  Shared& s = shared();
  std::lock_guard lk(s.mu);
  if (s.window == nullptr) return;
  glfwSetWindowShouldClose(s.window, GLFW_TRUE);
  glfwPostEmptyEvent();
}

void EndMainWindow() {
  Shared& s = shared();
  std::vector<Shared::Run> windows;
  {
    std::lock_guard lk(s.mu);
    s.ended = true;
    endWanted.store(true);
    if (s.window != nullptr) {
      glfwSetWindowShouldClose(s.window, GLFW_TRUE);
      glfwPostEmptyEvent();
    }
    windows = std::move(s.threads);
  }
  windows.clear();  // joins them
  waitForSettingsCleanups();
}

bool MainWindowOpen() {
  Shared& s = shared();
  std::lock_guard lk(s.mu);
  return s.phase != Phase::Closed;
}

}  // namespace kestrune::ui
