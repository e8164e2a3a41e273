// Index of this file:
//   [SECTION] Input areas and the search field
//   [SECTION] The gallery and the zoomed image
//   [SECTION] The scrub bar
//   [SECTION] The calendar

#include <imgui.h>

#include <algorithm>
#include <cstring>

#include <fmt/format.h>

#include "ui/fonts.h"
#include "ui/trace.h"
#include "ui/views/gallery_view.h"

namespace kestrune::ui {

namespace {

constexpr Color kScrubBack = rgba(0x1E1E1EFF);
constexpr Color kMarkCurrent = rgba(0xDC4646FF);
constexpr Color kMark = rgba(0x466EAAC8);
constexpr Color kCellShown = rgba(0xC83C3CFF);
constexpr Color kCellToday = rgba(0x326432FF);
constexpr Color kCellShots = rgba(0x28468CC8);
constexpr Color kNumberShots = rgba(0xDCDCDCFF);
constexpr Color kNumberToday = rgba(0x5A5A5AFF);
constexpr Color kNumberPlain = rgba(0x323232FF);
constexpr Color kFooter = rgba(0x646464FF);
// The accent colour, translucent inside, over a found word.
constexpr Color kHitFill = rgba(0x64A0FF50);
constexpr Color kHitEdge = rgba(0x64A0FFE0);
constexpr size_t kSearchMax = 512;

ImVec2 v(float x, float y) { return ImVec2(x, y); }

// [SECTION] Input areas and the search field

// An input area that takes presses and drags of any mouse button.
void pointerArea(const char* id, const Box& b) {
  ImGui::SetCursorScreenPos(v(b.x, b.y));
  if (b.w <= 0 || b.h <= 0) return;
  ImGui::InvisibleButton(id, v(b.w, b.h),
                         ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight |
                             ImGuiButtonFlags_MouseButtonMiddle);
}

float editorHeight(const DrawFrame& f) { return lineHeight(f, TextSize::Base) + f.dp(12); }

// The search field: a single-line editor over the remaining width. Returns
// true when its text changed.
bool searchField(DrawFrame& f, galleryView& gv, const Box& b) {
  if (gv.editBuf.size() != kSearchMax) gv.editBuf.resize(kSearchMax, '\0');
  ImGui::SetCursorScreenPos(v(b.x, b.y));
  bool changed = false;
  {
    const EditorLook look(f, 8, 6);
    ImGui::SetNextItemWidth(b.w);
    changed = ImGui::InputTextWithHint("##search", "Fenstertitel oder Prozessname...", gv.editBuf.data(), kSearchMax);
    if (ImGui::IsItemActivated()) setFocus(widgetId("search"));
  }
  NeedGlyphs(gv.editBuf.c_str());
  Trace("editor", "search", {b.x, b.y, b.w, editorHeight(f)});
  return changed;
}

}  // namespace

// [SECTION] The gallery and the zoomed image

void drawGallery(DrawFrame& f, galleryState& g, galleryView& gv, const Box& area) {
  // Playback steps before anything is laid out.
  playbackStep(g, f.now);

  const float ls = lineHeight(f, TextSize::Small);
  const float searchH = f.dp(6) + std::max(ls, editorHeight(f)) + f.dp(4);
  const float controlH = f.dp(8) + buttonHeight(f) + f.dp(10);
  const auto parts = column(area, {rigid(searchH), flexed(), rigid(controlH)});

  // Search row.
  {
    const Box in = inset(parts[0], f.dp(6), f.dp(12), f.dp(4), f.dp(12));
    const float labelW = textWidth(f, TextSize::Small, "Suche:");
    const auto cells = row(in, {rigid(labelW), rigid(f.dp(8)), flexed()});
    textLeft(f, TextSize::Small, palette::secondaryOnWhite, cells[0], "Suche:");
    if (searchField(f, gv, middle(cells[2], editorHeight(f)))) {
      g.searchText = gv.editBuf.c_str();
      applySearch(g);
    }
  }

  // Middle part: main column and calendar.
  const auto mid = row(parts[1], {flexed(), rigid(f.dp(190))});
  {
    const std::string line1 = infoLine(g);
    const std::string line2 = infoLine2(g);
    const float infoH = f.dp(8) + ls + (line2.empty() ? 0 : ls + f.dp(2));
    const auto main = column(mid[0], {rigid(infoH), flexed(), rigid(f.dp(20))});
    const Box info = inset(main[0], f.dp(4), f.dp(8), f.dp(4), f.dp(12));
    ImGui::PushClipRect(v(info.x, info.y), v(info.right(), info.bottom()), true);
    text(f, TextSize::Small, palette::secondaryOnWhite, info.x, info.y, line1);
    if (!line2.empty()) text(f, TextSize::Small, palette::highlight, info.x, info.y + ls + f.dp(2), line2);
    ImGui::PopClipRect();

    if (g.entries.empty()) {
      textCentered(f, TextSize::Base, palette::text, main[1], "Keine Screenshots in der Datenbank");
    } else if (!g.loadErr.empty()) {
      // The area keeps its input, so the arrow keys step past a broken shot.
      drawZoomedImage(f, g, gv, main[1]);
      if (!g.loadErr.empty()) textCentered(f, TextSize::Base, palette::error, main[1], "Ladefehler: " + g.loadErr);
    } else {
      drawZoomedImage(f, g, gv, main[1]);
    }
    drawScrubbar(f, g, main[2]);
  }
  drawCalendar(f, g, mid[1]);

  // Control row.
  {
    const Box in = inset(parts[2], f.dp(8), f.dp(12), f.dp(10), f.dp(12));
    const char* playLabel = g.playing ? "  Pause  " : "  Play  ";
    const std::string fps = fpsText(g.playSpeed);
    const float fpsW = textWidth(f, TextSize::Small, fps) + f.dp(8);
    const auto c = row(in, {rigid(buttonWidth(f, "  <  ")), rigid(f.dp(6)), rigid(buttonWidth(f, playLabel)),
                            rigid(f.dp(6)), rigid(buttonWidth(f, "  >  ")), rigid(f.dp(20)),
                            rigid(buttonWidth(f, " - ")), rigid(f.dp(4)), rigid(fpsW), rigid(f.dp(4)),
                            rigid(buttonWidth(f, " + ")), flexed(), rigid(buttonWidth(f, "Aktualisieren"))});
    const float bh = buttonHeight(f);
    if (button(f, "  <  ", middle(c[0], bh))) stepBy(g, -1);
    // One identity for both labels, so the focus stays on the button.
    if (buttonAs(f, "play", playLabel, middle(c[2], bh))) togglePlay(g, f.now);
    if (button(f, "  >  ", middle(c[4], bh))) stepBy(g, 1);
    if (button(f, " - ", middle(c[6], bh))) g.playSpeed = slowerSpeed(g.playSpeed);
    textCentered(f, TextSize::Small, palette::dimOnWhite, c[8], fps);
    if (button(f, " + ", middle(c[10], bh))) g.playSpeed = fasterSpeed(g.playSpeed);
    if (button(f, "Aktualisieren", middle(c[12], bh))) refresh(g);
  }
}

void drawZoomedImage(DrawFrame& f, galleryState& g, galleryView& gv, const Box& area) {
  const WidgetId id = widgetId("image");
  const ImGuiIO& io = ImGui::GetIO();
  pointerArea("##image", area);
  Trace("image", "image", area);
  const float px = io.MousePos.x - area.x, py = io.MousePos.y - area.y;
  if (ImGui::IsItemActivated()) {
    dragBegin(g, px, py);
    setFocus(id);
  }
  if (ImGui::IsItemActive()) dragMove(g, px, py);
  if (ImGui::IsItemDeactivated()) dragEnd(g);
  if (ImGui::IsItemHovered() && io.MouseWheel != 0 && g.loadErr.empty()) {
    // The toolkit counts a notch away from the user as +1.
    zoomAt(g, area.w, area.h, px, py, -io.MouseWheel * 120);
    setFocus(id);
  }
  const bool modifier = io.KeyCtrl || io.KeyShift || io.KeyAlt || io.KeySuper;
  if (focused() == id && !modifier && !io.WantTextInput) {
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_LeftArrow), true)) stepBy(g, -1);
    if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_RightArrow), true)) stepBy(g, 1);
  }

  if (g.imgVersion != gv.texVersion && g.img.width > 0) {
    gv.tex.upload(g.img);
    gv.texVersion = g.imgVersion;
  }
  const auto iw = static_cast<float>(g.imgW), ih = static_cast<float>(g.imgH);
  const float fit = fitScale(area.w, area.h, iw, ih);
  if (iw <= 0 || ih <= 0 || fit <= 0 || gv.tex.handle() == nullptr || !g.loadErr.empty()) return;
  const float s = fit * g.zoom;
  const float ox = area.x + (area.w - iw * s) / 2 + g.panX;
  const float oy = area.y + (area.h - ih * s) / 2 + g.panY;
  f.draw->PushClipRect(v(area.x, area.y), v(area.right(), area.bottom()), true);
  f.draw->AddImage(gv.tex.handle(), v(ox, oy), v(ox + iw * s, oy + ih * s));
  Trace("picture", "picture", {ox, oy, iw * s, ih * s});
  // The words the search found, in image fractions: they follow zoom and pan.
  for (const db::WordBox& w : g.hits) {
    const Box b{ox + w.X * iw * s, oy + w.Y * ih * s, w.W * iw * s, w.H * ih * s};
    const float pad = f.dp(2);
    f.draw->AddRectFilled(v(b.x - pad, b.y - pad), v(b.right() + pad, b.bottom() + pad), packed(kHitFill), f.dp(2));
    f.draw->AddRect(v(b.x - pad, b.y - pad), v(b.right() + pad, b.bottom() + pad), packed(kHitEdge), f.dp(2), 0,
                    f.dp(1.5f));
    Trace("hit", w.Text, b);
  }
  f.draw->PopClipRect();
}

// [SECTION] The scrub bar

void drawScrubbar(DrawFrame& f, galleryState& g, const Box& b) {
  const float axis = b.w - 8;
  pointerArea("##scrub", b);
  Trace("scrub", "scrub", b);
  const float px = ImGui::GetIO().MousePos.x - b.x;
  const bool hovered = ImGui::IsItemHovered();
  if (ImGui::IsItemActive() && axis > 0 && g.dayEntries.size() >= 2) scrubSeek(g, px, axis);

  fill(f, b, kScrubBack);
  if (g.dayEntries.size() >= 2 && !g.entries.empty()) {
    for (int64_t k : g.dayEntries) {
      const int x = scrubPos(g, k, axis);
      if (x < 0) break;  // the day has no span
      const float mx = b.x + static_cast<float>(x);
      f.draw->AddRectFilled(v(mx + 4, b.y + 2), v(mx + 6, b.bottom() - 2), packed(kMark));
    }
    // The shown shot last and wider, edged in white: on a busy day the
    // marks after it would paint over a mark of their own width.
    if (const int x = scrubPos(g, g.idx, axis); x >= 0) {
      const float mx = b.x + static_cast<float>(x) + 5;
      const float half = std::max(f.dp(2), 2.0f);
      f.draw->AddRectFilled(v(mx - half - 1, b.y), v(mx + half + 1, b.bottom()), packed(palette::background));
      f.draw->AddRectFilled(v(mx - half, b.y + 1), v(mx + half, b.bottom() - 1), packed(kMarkCurrent));
      Trace("playhead", "playhead", {mx - half, b.y, 2 * half, b.h});
    }
  }
  // Beyond the marks: the capture time of the shot under the pointer.
  if (hovered || ImGui::IsItemActive()) {
    const int64_t k = scrubNearest(g, px, axis);
    if (k >= 0) {
      const LocalTime t = ToLocal(g.entries.capturedAt(static_cast<size_t>(k)));
      const std::string label = fmt::format("{:02}:{:02}:{:02}", t.hour, t.minute, t.second);
      const float tw = textWidth(f, TextSize::Small, label) + f.dp(12);
      const float th = lineHeight(f, TextSize::Small) + f.dp(8);
      const float x = std::clamp(b.x + px - tw / 2, b.x, b.right() - tw);
      const Box tip{x, b.y - th - f.dp(4), tw, th};
      ImDrawList* fg = ImGui::GetForegroundDrawList();
      fg->AddRectFilled(v(tip.x, tip.y), v(tip.right(), tip.bottom()), packed(rgba(0x1E1E1EE6)), f.dp(4));
      ImFont* font = f.theme->small;
      fg->AddText(font, font->FontSize, v(tip.x + f.dp(6), tip.y + f.dp(4)), packed(palette::light),
                  label.c_str());
    }
  }
}

void drawCalCell(DrawFrame& f, const Box& cell, int pos, const std::string& day, bool hasShots, bool shown, bool today,
                 bool& clicked) {
  if (!hasShots) {
    textCentered(f, TextSize::Small, today ? kNumberToday : kNumberPlain, cell, day);
    return;
  }
  clicked = clickable(f, "day " + day, cell, pos);
  fill(f, cell, shown ? kCellShown : today ? kCellToday : kCellShots);
  textCentered(f, TextSize::Small, kNumberShots, cell, day);
}

// [SECTION] The calendar

void drawCalendar(DrawFrame& f, galleryState& g, const Box& area) {
  const float ls = lineHeight(f, TextSize::Small);
  const float bh = buttonHeight(f);
  const Box in = inset(area, f.dp(6));
  const auto parts = column(in, {rigid(bh), rigid(f.dp(4)), rigid(ls), rigid(f.dp(2)), rigid(6 * f.dp(26)),
                                 flexed(), rigid(f.dp(6) + ls + f.dp(4))});

  // Header: the month buttons around the title.
  const auto head = row(parts[0], {rigid(smallBtnWidth(f, "<")), flexed(), rigid(smallBtnWidth(f, ">"))});
  if (smallBtn(f, "<", head[0])) calPage(g, -1);
  if (smallBtn(f, ">", head[2])) calPage(g, 1);
  const MonthGrid grid = monthGrid(g.calYear, g.calMonth);
  textCentered(f, TextSize::Small, palette::dimOnWhite, head[1],
               monthTitle(g.calYear, g.calMonth));

  const auto days = split(parts[2], 7);
  for (int c = 0; c < 7; ++c) textCentered(f, TextSize::Small, palette::weekday, days[static_cast<size_t>(c)], kWeekdayNames[c]);

  const DayNumber todayKey = today();
  const auto shown = shownDay(g);
  const float cellH = f.dp(26);
  int clickedDay = 0;
  for (int r = 0; r < 6; ++r) {
    const Box week{parts[4].x, parts[4].y + static_cast<float>(r) * cellH, parts[4].w, cellH};
    const auto cells = split(week, 7);
    for (int c = 0; c < 7; ++c) {
      const int pos = 7 * r + c;
      const int d = pos - grid.offset + 1;
      if (d < 1 || d > grid.days) continue;
      const DayNumber key = DayFromCivil(g.calYear, g.calMonth, d);
      bool clicked = false;
      drawCalCell(f, cells[static_cast<size_t>(c)], pos, std::to_string(d), g.calDayIdx.contains(key),
                  shown && *shown == key, key == todayKey, clicked);
      if (clicked) clickedDay = d;
    }
  }
  if (clickedDay > 0) calDayClick(g, clickedDay);

  const Box footer = inset(parts[6], f.dp(6), 0, f.dp(4), 0);
  textCentered(f, TextSize::Small, kFooter, footer, fmt::format("{} Tage gespeichert", g.calDayIdx.size()));
}

}  // namespace kestrune::ui
