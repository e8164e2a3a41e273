// What the views' state records share: a click remembered until the view
// handles it, and database work that runs beside the UI thread.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <utility>

namespace kestrune::ui {

// A click seen while a widget was laid out, handled at the start of the
// view's next frame (the view asks for that frame at once).
struct Clickable {
  bool pending = false;

  void press() { pending = true; }
  // True once per click.
  bool clicked() { return std::exchange(pending, false); }
};

// Leaving a form that holds unsaved edits asks first: "Speichern" saves and
// leaves, "Verwerfen" leaves without saving, "Abbrechen" stays.
struct LeaveQuestion {
  bool open = false;
  Clickable save;
  Clickable discard;
  Clickable stay;
};

// The answer clicked in the last frame while the question is open; any
// answer closes it.
enum class LeaveAnswer { None, Stay, Discard, Save };
inline LeaveAnswer answered(LeaveQuestion& q) {
  if (!q.open) return LeaveAnswer::None;
  const LeaveAnswer a = q.discard.clicked() ? LeaveAnswer::Discard
                        : q.save.clicked()  ? LeaveAnswer::Save
                        : q.stay.clicked()  ? LeaveAnswer::Stay
                                            : LeaveAnswer::None;
  if (a != LeaveAnswer::None) q.open = false;
  return a;
}

// How long a form says "Gespeichert" after a save.
inline constexpr std::chrono::seconds kSavedShown{3};

// One piece of work on a thread of its own: the frame starts it, polls it on
// later frames and takes the result when it is there. Dropping a running job
// waits for it, so the work never outlives the state it reports to.
template <class T>
class Job {
 public:
  void start(std::function<T()> work) { fut_ = std::async(std::launch::async, std::move(work)); }
  bool running() const { return fut_.valid(); }
  // The result once the work has finished, else nothing.
  std::optional<T> poll() {
    if (!fut_.valid() || fut_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return std::nullopt;
    return fut_.get();
  }
  // Waits for the result (tests, and the end of a window).
  std::optional<T> wait() {
    if (!fut_.valid()) return std::nullopt;
    return fut_.get();
  }

 private:
  std::future<T> fut_;
};

}  // namespace kestrune::ui
