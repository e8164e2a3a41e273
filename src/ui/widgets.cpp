#include "ui/widgets.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "ui/fonts.h"
#include "ui/trace.h"

namespace kestrune::ui {

namespace {

using Seconds = std::chrono::duration<float>;
constexpr float kRippleSeconds = 0.45f;

WidgetId focus = 0;

struct Ripple {
  WidgetId id = 0;
  float x = 0, y = 0;
  std::chrono::steady_clock::time_point start;
};
Ripple ripple;

ImVec2 v(float x, float y) { return ImVec2(x, y); }

// The ink ripple: a circle growing from the press point, fading out,
// clipped to the widget.
void drawRipple(DrawFrame& f, WidgetId id, const Box& b) {
  if (ripple.id != id) return;
  const float t = Seconds(f.now - ripple.start).count() / kRippleSeconds;
  if (t >= 1) {
    ripple.id = 0;
    return;
  }
  f.animating = true;
  const float reach = std::hypot(std::max(ripple.x - b.x, b.right() - ripple.x),
                                 std::max(ripple.y - b.y, b.bottom() - ripple.y));
  const float r = reach * std::sqrt(std::max(t, 0.02f));
  const auto alpha = static_cast<uint8_t>(70 * (1 - t));
  f.draw->PushClipRect(v(b.x, b.y), v(b.right(), b.bottom()), true);
  f.draw->AddCircleFilled(v(ripple.x, ripple.y), r, packed({255, 255, 255, alpha}), 48);
  f.draw->PopClipRect();
}

// The input half of buttons and clickable areas.
struct Press {
  bool clicked = false;
  bool hot = false;  // hovered or focused
};

Press interact(DrawFrame& f, WidgetId id, const Box& b) {
  ImGui::SetCursorScreenPos(v(b.x, b.y));
  ImGui::PushID(static_cast<int>(id));
  const bool clicked = b.w > 0 && b.h > 0 && ImGui::InvisibleButton("##w", v(b.w, b.h));
  const bool hovered = ImGui::IsItemHovered();
  if (ImGui::IsItemActivated()) {
    focus = id;
    const ImVec2 m = ImGui::GetIO().MousePos;
    ripple = {id, m.x, m.y, f.now};
  }
  ImGui::PopID();
  Press p{clicked, hovered || focus == id};
  if (focus == id && !ImGui::GetIO().WantTextInput &&
      (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) ||
       ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false) ||
       ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Space), false))) {
    p.clicked = true;
    ripple = {id, b.x + b.w / 2, b.y + b.h / 2, f.now};
  }
  return p;
}

}  // namespace

WidgetId widgetId(std::string_view label, int salt) {
  // FNV-1a over the label and the salt; never 0, which means "no widget".
  uint32_t h = 2166136261u ^ static_cast<uint32_t>(salt);
  for (char c : label) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  return h == 0 ? 1 : h;
}

WidgetId focused() { return focus; }
void setFocus(WidgetId id) { focus = id; }

float lineHeight(const DrawFrame& f, TextSize s) { return f.theme->font(s)->FontSize; }

float textWidth(const DrawFrame& f, TextSize s, std::string_view t) {
  ImFont* font = f.theme->font(s);
  return font->CalcTextSizeA(font->FontSize, 1e9f, 0, t.data(), t.data() + t.size()).x;
}

void text(DrawFrame& f, TextSize s, Color c, float x, float y, std::string_view t) {
  if (t.empty()) return;
  NeedGlyphs(t);
  ImFont* font = f.theme->font(s);
  f.draw->AddText(font, font->FontSize, v(std::round(x), std::round(y)), packed(c), t.data(), t.data() + t.size());
  if (TraceEnabled()) Trace("text", t, {x, y, textWidth(f, s, t), font->FontSize});
}

void textLeft(DrawFrame& f, TextSize s, Color c, const Box& b, std::string_view t) {
  text(f, s, c, b.x, b.y + (b.h - lineHeight(f, s)) / 2, t);
}

void textCentered(DrawFrame& f, TextSize s, Color c, const Box& b, std::string_view t) {
  text(f, s, c, b.x + (b.w - textWidth(f, s, t)) / 2, b.y + (b.h - lineHeight(f, s)) / 2, t);
}

void fill(DrawFrame& f, const Box& b, Color c, float radiusDp) {
  f.draw->AddRectFilled(v(b.x, b.y), v(b.right(), b.bottom()), packed(c), f.dp(radiusDp));
}

void fillCircle(DrawFrame& f, float cx, float cy, float diameter, Color c) {
  f.draw->AddCircleFilled(v(cx, cy), diameter / 2, packed(c), 24);
}

float buttonWidth(const DrawFrame& f, std::string_view label) {
  return textWidth(f, TextSize::Small, label) + f.dp(24);
}

float buttonHeight(const DrawFrame& f) { return lineHeight(f, TextSize::Small) + f.dp(20); }

namespace {

bool drawButton(DrawFrame& f, WidgetId id, std::string_view label, const Box& b, Color bg) {
  const Press p = interact(f, id, b);
  fill(f, b, p.hot ? hovered(bg) : bg, 4);
  drawRipple(f, id, b);
  textCentered(f, TextSize::Small, palette::buttonText, b, label);
  Trace("button", label, b);
  return p.clicked;
}

}  // namespace

bool button(DrawFrame& f, std::string_view label, const Box& b, Color bg, int salt) {
  return drawButton(f, widgetId(label, salt), label, b, bg);
}

bool buttonAs(DrawFrame& f, std::string_view id, std::string_view label, const Box& b, Color bg) {
  return drawButton(f, widgetId(id), label, b, bg);
}

float smallBtnWidth(const DrawFrame& f, std::string_view label) { return buttonWidth(f, label) + f.dp(4); }

bool smallBtn(DrawFrame& f, std::string_view label, const Box& b, int salt) {
  return button(f, label, inset(b, 0, f.dp(2), 0, f.dp(2)), palette::button, salt);
}

bool clickable(DrawFrame& f, std::string_view id, const Box& b, int salt) {
  const WidgetId wid = widgetId(id, salt);
  const Press p = interact(f, wid, b);
  if (p.hot) fill(f, b, palette::overlay);
  drawRipple(f, wid, b);
  Trace("click", id, b);
  return p.clicked;
}

namespace {
constexpr int kEditorColours = 6;
constexpr int kEditorVars = 3;
}  // namespace

EditorLook::EditorLook(const DrawFrame& f, float padX, float padY) {
  ImGui::PushFont(f.theme->base);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, v(f.dp(padX), f.dp(padY)));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, f.dp(4));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, packed(palette::editorBack));
  ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, packed(hovered(palette::editorBack)));
  ImGui::PushStyleColor(ImGuiCol_FrameBgActive, packed(palette::editorBack));
  ImGui::PushStyleColor(ImGuiCol_Text, packed(palette::text));
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, packed(palette::hint));
  ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, packed(palette::selection));
}

EditorLook::~EditorLook() {
  ImGui::PopStyleColor(kEditorColours);
  ImGui::PopStyleVar(kEditorVars);
  ImGui::PopFont();
}

void endWidgets(DrawFrame& f) {
  if (ripple.id != 0 && Seconds(f.now - ripple.start).count() < kRippleSeconds) f.animating = true;
}

void resetWidgets() {
  focus = 0;
  ripple = {};
}

}  // namespace kestrune::ui
