// What the views' state records share: the question asked when a form with
// edits is left, and database work that runs beside the UI thread.
#pragma once

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <utility>

namespace kestrune::ui {

// Leaving a form that holds unsaved edits asks first: "Speichern" saves and
// leaves, "Verwerfen" leaves without saving, "Abbrechen" stays.
struct LeaveQuestion {
  bool open = false;
};
enum class LeaveAnswer { None, Stay, Discard, Save };

// What Return and Escape asked of a form: to save, or to cancel.
enum class FormKey { None, Save, Cancel };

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
