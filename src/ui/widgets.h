// The shared widgets of every view: the standard button, clickable areas
// with hover shading, the ink ripple and keyboard focus, text in the theme's
// sizes, and filled shapes. Each takes its input where it is laid out.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "ui/layout.h"
#include "ui/theme.h"

struct ImDrawList;

namespace kestrune::ui {

// What the widgets of one drawn frame share (not a grabbed screen image,
// platform::Frame). One per window, owned by the UI thread.
struct DrawFrame {
  const Theme* theme = nullptr;
  ImDrawList* draw = nullptr;
  std::chrono::steady_clock::time_point now;
  bool animating = false;  // a ripple still runs: draw again soon
  // A frame wanted at this time (a message that goes away), the earliest
  // asked for.
  std::optional<std::chrono::steady_clock::time_point> wakeAt;

  float dp(float v) const { return theme->dp(v); }
  void wakeBy(std::chrono::steady_clock::time_point t) {
    if (!wakeAt || t < *wakeAt) wakeAt = t;
  }
};

// Widget identities are their labels plus a salt where labels repeat.
using WidgetId = unsigned int;
WidgetId widgetId(std::string_view label, int salt = 0);

// The keyboard focus: a widget takes it when pressed; the arrow keys of the
// image and Return/Space of a button act only while it holds it.
WidgetId focused();
void setFocus(WidgetId id);

// --- text ------------------------------------------------------------------

float lineHeight(const DrawFrame& f, TextSize s);
float textWidth(const DrawFrame& f, TextSize s, std::string_view text);
void text(DrawFrame& f, TextSize s, Color c, float x, float y, std::string_view text);
// Left-aligned, vertically centred in b.
void textLeft(DrawFrame& f, TextSize s, Color c, const Box& b, std::string_view text);
void textCentered(DrawFrame& f, TextSize s, Color c, const Box& b, std::string_view text);

// --- shapes ----------------------------------------------------------------

void fill(DrawFrame& f, const Box& b, Color c, float radiusDp = 0);
void fillCircle(DrawFrame& f, float cx, float cy, float diameter, Color c);

// --- buttons and clickable areas -------------------------------------------

// The standard button's size for a label: 14 sp text, margins 10/12 dp.
float buttonWidth(const DrawFrame& f, std::string_view label);
float buttonHeight(const DrawFrame& f);
// A standard button filling b; true when clicked (pointer, or Return/Space
// while it holds the focus).
bool button(DrawFrame& f, std::string_view label, const Box& b, Color bg = palette::button, int salt = 0);
// The same with an identity apart from its label (a label that changes, as
// "Play" and "Pause" do, keeps its focus).
bool buttonAs(DrawFrame& f, std::string_view id, std::string_view label, const Box& b, Color bg = palette::button);
// The standard button with 2 dp of space on its left and right; b includes
// that space (width buttonWidth + 4 dp).
bool smallBtn(DrawFrame& f, std::string_view label, const Box& b, int salt = 0);
float smallBtnWidth(const DrawFrame& f, std::string_view label);
// An area without a background of its own: grey overlay while hovered or
// focused, ripple on press.
bool clickable(DrawFrame& f, std::string_view id, const Box& b, int salt = 0);

// The look of every single-line editor (base text size, text, hint and
// selection colours, the faint field) for the toolkit's editor laid out
// while it lives; padX and padY are the field's inner margins in dp.
class EditorLook {
 public:
  EditorLook(const DrawFrame& f, float padX, float padY);
  ~EditorLook();
  EditorLook(const EditorLook&) = delete;
  EditorLook& operator=(const EditorLook&) = delete;
};

// Called once per frame by the window, after its widgets.
void endWidgets(DrawFrame& f);
// Forgets focus and ripples (a new window starts fresh).
void resetWidgets();

}  // namespace kestrune::ui
