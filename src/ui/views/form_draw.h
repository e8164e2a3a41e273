// The look of the forms (settings, privacy): labelled editors with their
// character filters, multi-line lists, check boxes and the red error line.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "ui/theme.h"
#include "ui/views/viewkit.h"

namespace kestrune::ui {

struct DrawFrame;
struct Box;

inline constexpr Color kFormError = rgba(0xC80000FF);
// "Gespeichert": a dark green, 5:1 on white.
inline constexpr Color kFormSaved = rgba(0x2E7D32FF);

float formEditorHeight(const DrawFrame& f);
// A label, 4 dp, and a single-line editor.
float formFieldHeight(const DrawFrame& f);
// A label, 4 dp, and an editor of that many lines.
float formAreaHeight(const DrawFrame& f, int lines);

// The forms' keyboard: Tab and Shift+Tab move between the editors in the
// order they are drawn (wrapping around), Return in a one-line editor asks
// to save, Escape to cancel. formBegin comes before a form's first editor,
// formEnd after its last, and tells what the keys asked for.
void formBegin();
FormKey formEnd(DrawFrame& f);
// The stop after `current` (before it when backwards) in `order`, wrapping
// around; the first (last) stop when `current` is not among them.
std::string nextTabStop(const std::vector<std::string>& order, const std::string& current, bool backwards);

// Whether "Gespeichert" shows in this frame (a save less than a few
// seconds ago); asks for the frame that takes it away.
bool formSavedShows(DrawFrame& f, const std::optional<std::chrono::steady_clock::time_point>& savedAt);
void formSavedLine(DrawFrame& f, const Box& b);
// "Aenderungen speichern?" with "Speichern", "Verwerfen" and "Abbrechen",
// in place of the form's buttons; the answer clicked, if any.
LeaveAnswer formLeaveQuestion(DrawFrame& f, const Box& b);

// A label, 4 dp, and the editor over the full width; allowed as in filter::.
void formField(DrawFrame& f, const Box& b, const char* label, const char* id, std::string& text, const char* allowed);
// The same with an editor of several lines, one entry per line.
void formTextArea(DrawFrame& f, const Box& b, const char* label, const char* id, std::string& text);
// The box icon with 2 dp around it and the label; a click anywhere on the
// row flips the value.
void formCheckBox(DrawFrame& f, const Box& b, const char* label, bool& value);

}  // namespace kestrune::ui
