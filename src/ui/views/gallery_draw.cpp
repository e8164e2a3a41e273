// Index of this file:
//   [SECTION] Input areas and the search field
//   [SECTION] The gallery and the zoomed image
//   [SECTION] The scrub bar
//   [SECTION] The calendar

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "platform/clipboard.h"
#include "state/state.h"
#include "ui/fonts.h"
#include "ui/mainwindow.h"
#include "ui/trace.h"
#include "ui/views/gallery_view.h"
#include "ui/views/stats.h"

namespace kestrune::ui {

namespace {

constexpr Color kScrubBack = rgba(0x1E1E1EFF);
constexpr Color kMarkCurrent = rgba(0xDC4646FF);
// Shots of the programs beyond the day's first five.
constexpr Color kOtherProgram = rgba(0x7D7D7DFF);
constexpr Color kTipBack = rgba(0x1E1E1EE6);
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
    if (std::exchange(gv.focusSearch, false)) ImGui::SetKeyboardFocusHere();
    changed = ImGui::InputTextWithHint("##search", "Fenstertitel oder Prozessname...", gv.editBuf.data(), kSearchMax);
    if (ImGui::IsItemActivated()) setFocus(widgetId("search"));
  }
  NeedGlyphs(gv.editBuf.c_str());
  Trace("editor", "search", {b.x, b.y, b.w, editorHeight(f)});
  return changed;
}

// The gallery's keys, taken while no editor holds the keyboard (Ctrl+F
// also then): Home/End the day's first and last shot, Alt+Left/Right the
// previous and next change of program, PageUp/PageDown a day back and on,
// N the newest shot, Ctrl+F the search field. The toolkit's own keys are
// its named ones; letters are the window library's key codes.
void galleryKeys(galleryState& g, galleryView& gv) {
  const ImGuiIO& io = ImGui::GetIO();
  auto pressed = [](ImGuiKey k, bool repeat) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(k), repeat); };
  const bool ctrl = io.KeyCtrl, alt = io.KeyAlt, shift = io.KeyShift, super = io.KeySuper;
  if (ctrl && !alt && !shift && !super && ImGui::IsKeyPressed(GLFW_KEY_F, false)) gv.focusSearch = true;
  if (io.WantTextInput) return;
  if (alt && !ctrl && !shift && !super) {
    if (pressed(ImGuiKey_LeftArrow, true)) programChange(g, -1);
    if (pressed(ImGuiKey_RightArrow, true)) programChange(g, 1);
    return;
  }
  if (ctrl || alt || shift || super) return;
  if (pressed(ImGuiKey_Home, false)) firstOfDay(g);
  if (pressed(ImGuiKey_End, false)) lastOfDay(g);
  if (pressed(ImGuiKey_PageUp, true)) stepDay(g, -1);
  if (pressed(ImGuiKey_PageDown, true)) stepDay(g, 1);
  if (ImGui::IsKeyPressed(GLFW_KEY_N, false)) showNewest(g);
}

// "Kopieren": the decoded picture of the shown shot onto the clipboard.
void copyShown(galleryState& g) {
  const bool shown = !g.entries.empty() && g.idx >= 0 && g.idx < static_cast<int64_t>(g.entries.size()) &&
                     g.loaded == g.entries.id(static_cast<size_t>(g.idx)) && g.loadErr.empty() && g.img.width > 0;
  if (!shown) {
    setNotice(g, "Kopieren nicht moeglich: kein Bild geladen", true);
    return;
  }
  if (auto st = platform::SetClipboardImage(g.img.pixels, g.img.width, g.img.height); !st) {
    setNotice(g, "Kopieren fehlgeschlagen: " + st.error().text(), true);
    return;
  }
  setNotice(g, "Bild in die Zwischenablage kopiert", false);
}

// "Speichern...": the stored JPEG into the output directory.
void saveShown(galleryState& g) {
  auto path = saveShownShot(g, state::Config().OutputDir);
  if (!path) {
    setNotice(g, "Speichern fehlgeschlagen: " + path.error().text(), true);
    return;
  }
  setNotice(g, "Gespeichert: " + *path, false);
}

// Whether the control row's two groups (stepping and playback; the shown
// shot and the list) need two rows at this width: large text scales on small
// screens leave less than the minimum size in dp. Decided on the widest
// labels, so that a click on " + " never moves the buttons.
bool controlsWrap(const DrawFrame& f, float width) {
  const float left = buttonWidth(f, "  <  ") + f.dp(6) + buttonWidth(f, "  Pause  ") + f.dp(6) +
                     buttonWidth(f, "  >  ") + f.dp(20) + buttonWidth(f, " - ") + f.dp(4) +
                     textWidth(f, TextSize::Small, "10.1 fps") + f.dp(8) + f.dp(4) + buttonWidth(f, " + ");
  const float right = buttonWidth(f, "Jetzt") + f.dp(6) + buttonWidth(f, "Kopieren") + f.dp(6) +
                      buttonWidth(f, "Speichern...") + f.dp(6) + buttonWidth(f, "Aktualisieren");
  return width - f.dp(24) < left + f.dp(20) + right;
}

// A line cut with "..." to the width, never inside a character.
std::string cutToWidth(const DrawFrame& f, std::string_view t, float w) {
  if (textWidth(f, TextSize::Small, t) <= w) return std::string(t);
  for (size_t cut = t.size(); cut > 0;) {
    --cut;
    while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;
    std::string s = std::string(t.substr(0, cut)) + "...";
    if (cut == 0 || textWidth(f, TextSize::Small, s) <= w) return s;
  }
  return "...";
}

// The first info line within the width: whole where it fits, else its
// fields ("   " apart) flow onto further lines. Large text scales make the
// window narrower than its minimum in dp, and the calendar stands beside.
std::vector<std::string> flowFields(const DrawFrame& f, const std::string& line, float w) {
  if (textWidth(f, TextSize::Small, line) <= w) return {line};
  constexpr std::string_view kGap = "   ";
  std::vector<std::string> lines;
  std::string cur;
  for (size_t from = 0; from <= line.size();) {
    size_t to = line.find(kGap, from);
    if (to == std::string::npos) to = line.size();
    const std::string field = line.substr(from, to - from);
    from = to + kGap.size();
    if (field.empty()) continue;
    std::string joined = cur.empty() ? field : cur + std::string(kGap) + field;
    if (cur.empty() || textWidth(f, TextSize::Small, joined) <= w) {
      cur = std::move(joined);
    } else {
      lines.push_back(cutToWidth(f, cur, w));
      cur = field;
    }
  }
  if (!cur.empty()) lines.push_back(cutToWidth(f, cur, w));
  return lines;
}

// The outcome of the last copy or save while its shot is shown.
std::string noticeFor(const galleryState& g) {
  if (g.notice.empty() || g.entries.empty() || g.idx < 0 || g.idx >= static_cast<int64_t>(g.entries.size())) return "";
  return g.entries.id(static_cast<size_t>(g.idx)) == g.noticeShot ? g.notice : "";
}

}  // namespace

// [SECTION] The gallery and the zoomed image

void drawGallery(DrawFrame& f, galleryState& g, galleryView& gv, const Box& area) {
  // Playback steps and keys move the selection before anything is laid out.
  playbackStep(g, f.now);
  galleryKeys(g, gv);

  const float ls = lineHeight(f, TextSize::Small);
  const float searchH = f.dp(6) + std::max(ls, editorHeight(f)) + f.dp(4);
  const bool wrap = controlsWrap(f, area.w);
  const float controlH = f.dp(8) + buttonHeight(f) + f.dp(10) + (wrap ? buttonHeight(f) + f.dp(6) : 0);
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
    // Fitted to the width: nothing runs under the calendar.
    const float infoW = std::max(mid[0].w - f.dp(20), 0.0f);
    std::vector<std::pair<std::string, Color>> lines;
    for (std::string& l : flowFields(f, infoLine(g), infoW)) lines.emplace_back(std::move(l), palette::secondaryOnWhite);
    if (const std::string line2 = infoLine2(g); !line2.empty()) {
      lines.emplace_back(cutToWidth(f, line2, infoW), palette::highlight);
    }
    if (const std::string line3 = noticeFor(g); !line3.empty()) {
      NeedGlyphs(line3);
      lines.emplace_back(cutToWidth(f, line3, infoW), g.noticeErr ? palette::error : palette::secondaryOnWhite);
    }
    const float infoH = f.dp(8) + static_cast<float>(lines.size()) * (ls + f.dp(2)) - f.dp(2);
    const auto main = column(mid[0], {rigid(infoH), flexed(), rigid(f.dp(20))});
    const Box info = inset(main[0], f.dp(4), f.dp(8), f.dp(4), f.dp(12));
    ImGui::PushClipRect(v(info.x, info.y), v(info.right(), info.bottom()), true);
    for (size_t i = 0; i < lines.size(); ++i) {
      text(f, TextSize::Small, lines[i].second, info.x, info.y + static_cast<float>(i) * (ls + f.dp(2)), lines[i].first);
    }
    ImGui::PopClipRect();

    if (g.entries.empty()) {
      textCentered(f, TextSize::Base, palette::text, main[1], g.more ? kSearching : "Keine Screenshots in der Datenbank");
    } else if (!g.loadErr.empty()) {
      // The area keeps its input, so the arrow keys step past a broken shot.
      drawZoomedImage(f, g, gv, main[1]);
      if (!g.loadErr.empty()) textCentered(f, TextSize::Base, palette::error, main[1], "Ladefehler: " + g.loadErr);
    } else {
      drawZoomedImage(f, g, gv, main[1]);
    }
    drawScrubbar(f, g, gv, main[2]);
  }
  drawCalendar(f, g, mid[1]);

  // Control row.
  {
    const Box in = inset(parts[2], f.dp(8), f.dp(12), f.dp(10), f.dp(12));
    const float bh = buttonHeight(f);
    const Box top{in.x, in.y, in.w, bh};
    const Box bottom = wrap ? Box{in.x, in.y + bh + f.dp(6), in.w, bh} : top;
    const char* playLabel = g.playing ? "  Pause  " : "  Play  ";
    const std::string fps = fpsText(g.playSpeed);
    const float fpsW = textWidth(f, TextSize::Small, fps) + f.dp(8);
    const auto c = row(top, {rigid(buttonWidth(f, "  <  ")), rigid(f.dp(6)), rigid(buttonWidth(f, playLabel)),
                             rigid(f.dp(6)), rigid(buttonWidth(f, "  >  ")), rigid(f.dp(20)),
                             rigid(buttonWidth(f, " - ")), rigid(f.dp(4)), rigid(fpsW), rigid(f.dp(4)),
                             rigid(buttonWidth(f, " + ")), flexed()});
    const auto r = row(bottom, {flexed(), rigid(buttonWidth(f, "Jetzt")), rigid(f.dp(6)),
                                rigid(buttonWidth(f, "Kopieren")), rigid(f.dp(6)), rigid(buttonWidth(f, "Speichern...")),
                                rigid(f.dp(6)), rigid(buttonWidth(f, "Aktualisieren"))});
    if (button(f, "  <  ", middle(c[0], bh))) stepBy(g, -1);
    // One identity for both labels, so the focus stays on the button.
    if (buttonAs(f, "play", playLabel, middle(c[2], bh))) togglePlay(g, f.now);
    if (button(f, "  >  ", middle(c[4], bh))) stepBy(g, 1);
    if (button(f, " - ", middle(c[6], bh))) g.playSpeed = slowerSpeed(g.playSpeed);
    textCentered(f, TextSize::Small, palette::dimOnWhite, c[8], fps);
    if (button(f, " + ", middle(c[10], bh))) g.playSpeed = fasterSpeed(g.playSpeed);
    if (button(f, "Jetzt", r[1])) showNewest(g);
    if (button(f, "Kopieren", r[3])) copyShown(g);
    if (button(f, "Speichern...", r[5])) saveShown(g);
    if (button(f, "Aktualisieren", r[7])) refresh(g);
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

namespace {

// The day as bands of the program in front: each shot's colour runs to the
// next shot, unless the gap to it is longer than a shot counts for.
void drawBands(DrawFrame& f, const galleryState& g, const Box& b, float axis) {
  const std::vector<int> ranks = scrubRanks(g);
  const int64_t capMs = gapCap(state::Config().IdleTimeoutMinutes).count();
  const size_t n = g.dayEntries.size();
  struct Run {
    int x0, x1, rank;
    size_t first;
  };
  std::optional<Run> run;
  auto flush = [&] {
    if (!run) return;
    const Box band{b.x + 4 + static_cast<float>(run->x0), b.y + 2,
                   static_cast<float>(std::max(run->x1 - run->x0, 2)), b.h - 4};
    fill(f, band, run->rank >= 0 ? barColor(static_cast<size_t>(run->rank)) : kOtherProgram);
    Trace("band", g.entries.process(static_cast<size_t>(g.dayEntries[run->first])), band);
  };
  for (size_t j = 0; j < n; ++j) {
    const int64_t k = g.dayEntries[j];
    const int x0 = scrubPos(g, k, axis);
    if (x0 < 0) return;  // the day has no span
    int x1 = x0 + 2;
    if (j + 1 < n) {
      const int64_t next = g.dayEntries[j + 1];
      const int64_t gap = g.entries[static_cast<size_t>(next)].capturedMs - g.entries[static_cast<size_t>(k)].capturedMs;
      if (gap <= capMs) x1 = std::max(x0 + 1, scrubPos(g, next, axis));
    }
    if (run && run->rank == ranks[j] && x0 <= run->x1) {
      run->x1 = std::max(run->x1, x1);
    } else {
      flush();
      run = Run{x0, x1, ranks[j], j};
    }
  }
  flush();
}

// The picture and time of the shot nearest to the pointer, above the bar.
// The picture is decoded beside the UI thread; until it is there, the time
// stands alone.
void drawHover(DrawFrame& f, galleryState& g, galleryView& gv, const Box& b, float px, int64_t k) {
  if (!gv.thumbs) gv.thumbs = std::make_unique<ThumbCache>(Invalidate);
  if (g.seen.deleted != gv.thumbsDeleted) {
    gv.thumbs->clear();  // a deleted shot's id may come again
    gv.thumbsDeleted = g.seen.deleted;
    gv.thumbTexId = 0;
  }
  const std::string label = clockText(g, k);
  const int64_t id = g.entries.id(static_cast<size_t>(k));
  const float picW = std::round(f.dp(200));
  const auto pic = gv.thumbs->get(id, static_cast<int>(picW));
  float picH = 0;
  if (pic && pic->width > 0) {
    if (gv.thumbTexId != id) {
      gv.thumbTex.upload(*pic);
      gv.thumbTexId = id;
    }
    picH = std::round(picW * static_cast<float>(pic->height) / static_cast<float>(pic->width));
  }
  const float pad = f.dp(4);
  const float labelH = lineHeight(f, TextSize::Small);
  const float tw = std::max(textWidth(f, TextSize::Small, label) + f.dp(12), picH > 0 ? picW + 2 * pad : 0);
  const float th = labelH + f.dp(8) + (picH > 0 ? picH + pad : 0);
  const float x = std::clamp(b.x + px - tw / 2, b.x, std::max(b.x, b.right() - tw));
  const Box tip{x, b.y - th - f.dp(4), tw, th};
  ImDrawList* fg = ImGui::GetForegroundDrawList();
  fg->AddRectFilled(v(tip.x, tip.y), v(tip.right(), tip.bottom()), packed(kTipBack), f.dp(4));
  if (picH > 0 && gv.thumbTex.handle() != nullptr) {
    const Box picBox{tip.x + (tw - picW) / 2, tip.y + pad, picW, picH};
    fg->AddImage(gv.thumbTex.handle(), v(picBox.x, picBox.y), v(picBox.right(), picBox.bottom()));
    Trace("thumb", label, picBox);
  }
  ImFont* font = f.theme->small;
  const float labelW = textWidth(f, TextSize::Small, label);
  fg->AddText(font, font->FontSize, v(tip.x + (tw - labelW) / 2, tip.bottom() - labelH - f.dp(4)),
              packed(palette::light), label.c_str());
  Trace("hovertime", label, tip);
}

}  // namespace

void drawScrubbar(DrawFrame& f, galleryState& g, galleryView& gv, const Box& b) {
  const float axis = b.w - 8;
  pointerArea("##scrub", b);
  Trace("scrub", "scrub", b);
  const float px = ImGui::GetIO().MousePos.x - b.x;
  const bool hovered = ImGui::IsItemHovered();
  if (ImGui::IsItemActive() && axis > 0 && g.dayEntries.size() >= 2) scrubSeek(g, px, axis);

  fill(f, b, kScrubBack);
  if (g.dayEntries.size() >= 2 && !g.entries.empty()) {
    drawBands(f, g, b, axis);
    // The shown shot last and wider, edged in white, with its time beside
    // it on the bar's own dark ground.
    if (const int x = scrubPos(g, g.idx, axis); x >= 0) {
      const float mx = b.x + static_cast<float>(x) + 5;
      const float half = std::max(f.dp(2), 2.0f);
      f.draw->AddRectFilled(v(mx - half - 1, b.y), v(mx + half + 1, b.bottom()), packed(palette::background));
      f.draw->AddRectFilled(v(mx - half, b.y + 1), v(mx + half, b.bottom() - 1), packed(kMarkCurrent));
      Trace("playhead", "playhead", {mx - half, b.y, 2 * half, b.h});
      const std::string label = clockText(g, g.idx);
      const float lw = textWidth(f, TextSize::Small, label) + f.dp(8);
      float lx = mx + half + 1;
      if (lx + lw > b.right()) lx = mx - half - 1 - lw;
      const Box tag{std::max(lx, b.x), b.y + 1, lw, b.h - 2};
      fill(f, tag, kScrubBack);
      textCentered(f, TextSize::Small, palette::light, tag, label);
      Trace("playtime", label, tag);
    }
  }
  if (hovered || ImGui::IsItemActive()) {
    if (const int64_t k = scrubNearest(g, px, axis); k >= 0) drawHover(f, g, gv, b, px, k);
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
