// The look of the forms, shared by the settings and privacy views.
#include "ui/views/form_draw.h"

#include <imgui.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ui/fonts.h"
#include "ui/layout.h"
#include "ui/trace.h"
#include "ui/views/settings.h"
#include "ui/widgets.h"

namespace kestrune::ui {

namespace {

constexpr Color kCheck = rgba(0x3F51B5FF);
constexpr Color kCheckHover = rgba(0x3F51B546);

ImVec2 v(float x, float y) { return ImVec2(x, y); }

// The editor that held the keyboard last frame, for its paste.
std::string activeEditor;

struct EditorCtx {
  std::string* text;
  const char* allowed;
};

int editorCallback(ImGuiInputTextCallbackData* data) {
  auto* ctx = static_cast<EditorCtx*>(data->UserData);
  if (data->EventFlag == ImGuiInputTextFlags_CallbackCharFilter) {
    return allowedChar(static_cast<char32_t>(data->EventChar), ctx->allowed) ? 0 : 1;
  }
  if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
    ctx->text->resize(static_cast<size_t>(data->BufTextLen));
    data->Buf = ctx->text->data();
  }
  return 0;
}


// The editors of the form being drawn, in order; the ones of the last frame,
// which Tab moves along; the editor to take the keyboard when next drawn;
// and what Return or Escape asked for.
struct TabRing {
  std::vector<std::string> order, last;
  std::string want;
  std::string arriving;  // asked for the keyboard, not yet holding it
  FormKey key = FormKey::None;
};
TabRing ring;

bool keyPressed(ImGuiKey key) { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(key), false); }

// Before an editor: takes the keyboard when Tab moved to it. True while it
// is taking it: its text is then selected, so that typing replaces it.
bool tabArrive(const char* id) {
  ring.order.emplace_back(id);
  if (ring.want == id) {
    ring.want.clear();
    ring.arriving = id;
    ImGui::SetKeyboardFocusHere();
  }
  return ring.arriving == id;
}

// After an editor: Tab or Shift+Tab while it holds the keyboard moves on.
void tabLeave(const char* id, bool singleLine) {
  if (ImGui::IsItemActive() && ring.arriving == id) ring.arriving.clear();
  if (!ImGui::IsItemActive() && !ImGui::IsItemDeactivated()) return;
  const ImGuiIO& io = ImGui::GetIO();
  if (ImGui::IsItemActive() && keyPressed(ImGuiKey_Tab) && !io.KeyCtrl) {
    // Last frame's stops hold those drawn after this one too.
    const bool known = std::find(ring.last.begin(), ring.last.end(), id) != ring.last.end();
    ring.want = nextTabStop(known ? ring.last : ring.order, id, io.KeyShift);
  }
  // The toolkit ends a one-line edit on Return and reverts one on Escape.
  if (singleLine && (keyPressed(ImGuiKey_Enter) || keyPressed(ImGuiKey_KeyPadEnter))) ring.key = FormKey::Save;
  if (keyPressed(ImGuiKey_Escape)) ring.key = FormKey::Cancel;
}

}  // namespace

std::string nextTabStop(const std::vector<std::string>& order, const std::string& current, bool backwards) {
  if (order.empty()) return "";
  const auto n = static_cast<long>(order.size());
  const auto it = std::find(order.begin(), order.end(), current);
  if (it == order.end()) return backwards ? order.back() : order.front();
  const long at = it - order.begin();
  return order[static_cast<size_t>(((at + (backwards ? -1 : 1)) % n + n) % n)];
}

void formBegin() {
  ring.key = FormKey::None;
  ring.order.clear();
}

FormKey formEnd(DrawFrame& f) {
  ring.last = ring.order;
  // Escape with no editor holding the keyboard cancels too.
  if (ring.key == FormKey::None && !ImGui::GetIO().WantTextInput && keyPressed(ImGuiKey_Escape)) {
    ring.key = FormKey::Cancel;
  }
  // The focus moves on the next frame; after a key the form acts on, that
  // frame shows all of what it did.
  if (!ring.want.empty() || ring.key != FormKey::None) f.animating = true;
  return std::exchange(ring.key, FormKey::None);
}

float formEditorHeight(const DrawFrame& f) { return lineHeight(f, TextSize::Base) + f.dp(8); }
float formFieldHeight(const DrawFrame& f) { return lineHeight(f, TextSize::Small) + f.dp(4) + formEditorHeight(f); }
float formAreaHeight(const DrawFrame& f, int lines) {
  return lineHeight(f, TextSize::Small) + f.dp(4) + static_cast<float>(lines) * lineHeight(f, TextSize::Base) + f.dp(8);
}

void formField(DrawFrame& f, const Box& b, const char* label, const char* id, std::string& text, const char* allowed) {
  const float lh = lineHeight(f, TextSize::Small);
  textLeft(f, TextSize::Small, palette::text, Box{b.x, b.y, b.w, lh}, label);
  const Box ed{b.x, b.y + lh + f.dp(4), b.w, formEditorHeight(f)};

  // A pasted line break becomes a blank: the toolkit would drop it, so the
  // clipboard is handed over with blanks for this one paste.
  const ImGuiIO& io = ImGui::GetIO();
  std::string restore;
  bool pasting = activeEditor == id && io.KeyCtrl && ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_V), false);
  if (pasting) {
    const char* clip = ImGui::GetClipboardText();
    restore = clip != nullptr ? clip : "";
    pasting = restore.find_first_of("\r\n") != std::string::npos;
    if (pasting) ImGui::SetClipboardText(filterText(restore, nullptr).c_str());
  }

  ImGui::SetCursorScreenPos(v(ed.x, ed.y));
  {
    const EditorLook look(f, 6, 4);
    ImGui::SetNextItemWidth(ed.w);
    EditorCtx ctx{&text, allowed};
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_CallbackResize;
    if (allowed != nullptr) flags |= ImGuiInputTextFlags_CallbackCharFilter;
    if (tabArrive(id)) flags |= ImGuiInputTextFlags_AutoSelectAll;
    ImGui::InputText(id, text.data(), text.capacity() + 1, flags, editorCallback, &ctx);
    tabLeave(id, true);
    if (ImGui::IsItemActive()) {
      activeEditor = id;
      setFocus(widgetId(id));
    } else if (activeEditor == id) {
      activeEditor.clear();
    }
  }
  if (pasting) ImGui::SetClipboardText(restore.c_str());
  NeedGlyphs(text);
  Trace("editor", label, ed);
}

void formTextArea(DrawFrame& f, const Box& b, const char* label, const char* id, std::string& text) {
  const float lh = lineHeight(f, TextSize::Small);
  textLeft(f, TextSize::Small, palette::text, Box{b.x, b.y, b.w, lh}, label);
  const Box ed{b.x, b.y + lh + f.dp(4), b.w, b.h - lh - f.dp(4)};
  ImGui::SetCursorScreenPos(v(ed.x, ed.y));
  {
    const EditorLook look(f, 6, 4);
    EditorCtx ctx{&text, nullptr};
    const ImGuiInputTextFlags flags =
        ImGuiInputTextFlags_CallbackResize | (tabArrive(id) ? ImGuiInputTextFlags_AutoSelectAll : 0);
    ImGui::InputTextMultiline(id, text.data(), text.capacity() + 1, v(ed.w, ed.h), flags, editorCallback, &ctx);
    tabLeave(id, false);
    if (ImGui::IsItemActive()) setFocus(widgetId(id));
  }
  NeedGlyphs(text);
  Trace("editor", label, ed);
}

bool formSavedShows(DrawFrame& f, const std::optional<std::chrono::steady_clock::time_point>& savedAt) {
  if (!savedAt || f.now >= *savedAt + kSavedShown) return false;
  f.wakeBy(*savedAt + kSavedShown);
  return true;
}

void formSavedLine(DrawFrame& f, const Box& b) {
  textLeft(f, TextSize::Small, kFormSaved, b, "Gespeichert");
  Trace("saved", "Gespeichert", b);
}

LeaveAnswer formLeaveQuestion(DrawFrame& f, const Box& b) {
  const char* ask = "Aenderungen speichern?";
  const auto parts = row(b, {rigid(textWidth(f, TextSize::Small, ask)), flexed(), rigid(buttonWidth(f, "Speichern")),
                             rigid(f.dp(8)), rigid(buttonWidth(f, "Verwerfen")), rigid(f.dp(8)),
                             rigid(buttonWidth(f, "Abbrechen"))});
  textLeft(f, TextSize::Small, palette::text, parts[0], ask);
  Trace("question", ask, parts[0]);
  LeaveAnswer a = LeaveAnswer::None;
  if (button(f, "Speichern", parts[2])) a = LeaveAnswer::Save;
  if (button(f, "Verwerfen", parts[4])) a = LeaveAnswer::Discard;
  if (button(f, "Abbrechen", parts[6])) a = LeaveAnswer::Stay;
  // What was drawn before the answer shows the form as it was.
  if (a != LeaveAnswer::None) f.animating = true;
  return a;
}

void formCheckBox(DrawFrame& f, const Box& b, const char* label, bool& value) {
  const float icon = f.dp(26);
  const float w = icon + f.dp(4) + textWidth(f, TextSize::Small, label) + f.dp(4);
  const Box r{b.x, b.y, std::min(w, b.w), b.h};
  ImGui::SetCursorScreenPos(v(r.x, r.y));
  ImGui::PushID(label);
  if (ImGui::InvisibleButton("##check", v(std::max(r.w, 1.0f), std::max(r.h, 1.0f)))) value = !value;
  const bool hot = ImGui::IsItemHovered();
  if (ImGui::IsItemActivated()) setFocus(widgetId(label));
  ImGui::PopID();

  const Box ib{r.x + f.dp(2), r.y + (r.h - icon) / 2, icon, icon};
  if (hot) fillCircle(f, ib.x + icon / 2, ib.y + icon / 2, icon * 4 / 3, kCheckHover);
  // An outlined square, filled with a tick while the value is true.
  const Box sq = inset(ib, f.dp(3));
  if (value) {
    fill(f, sq, kCheck, 2);
    const ImVec2 pts[] = {v(sq.x + sq.w * 0.22f, sq.y + sq.h * 0.52f), v(sq.x + sq.w * 0.42f, sq.y + sq.h * 0.72f),
                          v(sq.x + sq.w * 0.78f, sq.y + sq.h * 0.3f)};
    f.draw->AddPolyline(pts, 3, packed(palette::buttonText), 0, f.dp(2.5f));
  } else {
    f.draw->AddRect(v(sq.x, sq.y), v(sq.right(), sq.bottom()), packed(kCheck), f.dp(2), 0, f.dp(2));
  }
  textLeft(f, TextSize::Small, palette::text, Box{ib.right() + f.dp(4), r.y, r.w, r.h}, label);
  Trace(value ? "checkbox-on" : "checkbox-off", label, r);
}


}  // namespace kestrune::ui
