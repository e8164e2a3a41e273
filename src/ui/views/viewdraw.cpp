#include "ui/views/viewdraw.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "ui/fonts.h"
#include "ui/trace.h"

namespace kestrune::ui {

namespace {

ImVec2 v(float x, float y) { return ImVec2(x, y); }

constexpr Color kBar = rgba(0x00000096);
constexpr Color kBarHot = rgba(0x000000C8);

}  // namespace

float wrappedHeight(const DrawFrame& f, TextSize s, std::string_view t, float width) {
  ImFont* font = f.theme->font(s);
  if (t.empty()) return font->FontSize;
  return font->CalcTextSizeA(font->FontSize, 1e9f, std::max(width, 1.0f), t.data(), t.data() + t.size()).y;
}

void textWrapped(DrawFrame& f, TextSize s, Color c, const Box& b, std::string_view t) {
  if (t.empty()) return;
  NeedGlyphs(t);
  ImFont* font = f.theme->font(s);
  f.draw->AddText(font, font->FontSize, v(std::round(b.x), std::round(b.y)), packed(c), t.data(), t.data() + t.size(),
                  std::max(b.w, 1.0f));
}

float scrollListInner(const DrawFrame& f, const Box& area) { return std::max(0.0f, area.w - f.dp(10)); }

void scrollList(DrawFrame& f, const char* id, const Box& area, const std::vector<float>& heights,
                const std::function<void(size_t row, const Box& b)>& draw) {
  Trace("list", id, area);
  if (area.w <= 0 || area.h <= 0) return;
  const float total = std::accumulate(heights.begin(), heights.end(), 0.0f);
  const float inner = scrollListInner(f, area);

  ImGui::SetCursorScreenPos(v(area.x, area.y));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, v(0, 0));
  ImGui::PushStyleColor(ImGuiCol_ChildBg, 0);
  ImGui::BeginChild(id, v(area.w, area.h), false, ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoBackground);
  ImDrawList* outer = f.draw;
  f.draw = ImGui::GetWindowDrawList();

  // The rows' full height makes the child scrollable (wheel included).
  ImGui::Dummy(v(inner, total));
  const float maxScroll = std::max(0.0f, total - area.h);
  float scroll = std::min(ImGui::GetScrollY(), maxScroll);

  float y = 0;
  for (size_t i = 0; i < heights.size(); ++i) {
    const float h = heights[i];
    if (y + h > scroll && y < scroll + area.h) draw(i, Box{area.x, area.y + y - scroll, inner, h});
    y += h;
    if (y >= scroll + area.h) break;
  }

  if (maxScroll > 0) {
    // The indicator: 6 dp wide in the middle of the 10 dp strip, at least
    // 38 dp long; dragging it scrolls in proportion.
    const float len = std::max(f.dp(38), area.h * area.h / total);
    const float travel = std::max(1.0f, area.h - len);
    const Box knob{area.right() - f.dp(8), area.y + scroll / maxScroll * travel, f.dp(6), len};
    ImGui::SetCursorScreenPos(v(knob.x, knob.y));
    ImGui::InvisibleButton("##scrollbar", v(knob.w, knob.h));
    const bool hot = ImGui::IsItemHovered() || ImGui::IsItemActive();
    if (ImGui::IsItemActive()) {
      scroll = std::clamp(scroll + ImGui::GetIO().MouseDelta.y * maxScroll / travel, 0.0f, maxScroll);
      ImGui::SetScrollY(scroll);
    }
    f.draw->AddRectFilled(v(knob.x, knob.y), v(knob.right(), knob.bottom()), packed(hot ? kBarHot : kBar), f.dp(3));
    Trace("scrollbar", id, knob);
  }

  f.draw = outer;
  ImGui::EndChild();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
}

}  // namespace kestrune::ui
