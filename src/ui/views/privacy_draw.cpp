// Drawing the privacy view in the look of the settings form: two list
// editors, the private-window check box with the browsers it knows, the
// storage limit, the foreground line with its button, the red error line
// and "Speichern".
#include <imgui.h>

#include <string>

#include "ui/fonts.h"
#include "ui/layout.h"
#include "ui/trace.h"
#include "ui/views/form_draw.h"
#include "ui/views/privacy.h"
#include "ui/views/settings.h"
#include "ui/widgets.h"

namespace kestrune::ui {

namespace {
constexpr const char* kPrivateBrowsers = "Erkannt: Firefox, Chrome, Chromium, Edge, Brave, Opera und Vivaldi";

// The recognition check box (saved with "Speichern") and the deletion of the
// recognised text with its question.
void drawTextRecognition(DrawFrame& f, privacyState& s, const Box& check, const Box& actions) {
  formCheckBox(f, check, "Text in Screenshots erkennen", s.recognizeText);
  if (s.confirmingDeleteText) {
    const char* q = "Wirklich allen erkannten Text loeschen?";
    const auto parts = row(actions, {rigid(textWidth(f, TextSize::Small, q)), rigid(f.dp(12)),
                                     rigid(buttonWidth(f, "Ja, loeschen")), rigid(f.dp(8)),
                                     rigid(buttonWidth(f, "Abbrechen")), flexed()});
    textLeft(f, TextSize::Small, palette::text, parts[0], q);
    if (button(f, "Ja, loeschen", parts[2], kFormError)) {
      confirmDeleteText(s);
      f.animating = true;
    }
    if (button(f, "Abbrechen", parts[4])) {
      cancelDeleteText(s);
      f.animating = true;
    }
    return;
  }
  const char* label = "Erkannten Text loeschen";
  const auto parts = row(actions, {rigid(buttonWidth(f, label)), rigid(f.dp(12)), flexed()});
  if (button(f, label, parts[0])) {
    askDeleteText(s);
    f.animating = true;
  }
  if (!s.textMsg.empty()) {
    textLeft(f, TextSize::Small, s.textMsgErr ? kFormError : palette::secondary, parts[2], s.textMsg);
    Trace("textMsg", s.textMsg, parts[2]);
  }
}

}  // namespace

void drawPrivacyForm(DrawFrame& f, privacyState& s, const Box& area, const std::function<void()>& done) {
  followForeground(s);

  const Box all = inset(area, f.dp(20));
  const float listH = formAreaHeight(f, 4);
  const float ls = lineHeight(f, TextSize::Small);
  const bool savedShows = !s.confirmingLimit && s.errMsg.empty() && formSavedShows(f, s.savedAt);
  const float errH = s.confirmingLimit ? buttonHeight(f) : s.errMsg.empty() && !savedShows ? 0 : ls;
  const auto c = column(all, {rigid(listH), rigid(f.dp(10)), rigid(listH), rigid(f.dp(14)), rigid(f.dp(30)),
                              rigid(ls + f.dp(14)), rigid(formFieldHeight(f)), rigid(f.dp(18)), rigid(ls), rigid(f.dp(8)),
                              rigid(buttonHeight(f)), rigid(f.dp(14)), rigid(f.dp(30)), rigid(f.dp(6)),
                              rigid(buttonHeight(f)), rigid(f.dp(8)), rigid(errH), flexed(), rigid(buttonHeight(f))});
  f.draw->PushClipRect(ImVec2(all.x, all.y), ImVec2(all.right(), all.bottom()), true);
  formBegin();
  formTextArea(f, c[0], "Programme nicht aufnehmen (eines pro Zeile)", "##excludeProcesses", s.processes);
  formTextArea(f, c[2], "Fenstertitel mit diesen Texten nicht aufnehmen (einer pro Zeile)", "##excludeTitles",
               s.titles);
  formCheckBox(f, c[4], "Private Browserfenster nicht aufnehmen", s.privateWindows);
  // Which browsers' private windows are told apart (Chromium's on Linux through its accessible name).
  textLeft(f, TextSize::Small, palette::text, Box{c[5].x, c[5].y, c[5].w, ls}, kPrivateBrowsers);
  formField(f, c[6], "Speicherlimit in GB (0 = aus)", "##storageLimit", s.storageLimit, filter::decimal);
  // Return and Escape act once the rest of the form is drawn as it was.
  const FormKey key = formEnd(f);
  const std::string fg = foregroundLine(s);
  NeedGlyphs(fg);
  textLeft(f, TextSize::Small, palette::text, c[8], fg);
  const char* add = "Dieses Programm ausschliessen";
  // What was drawn above a click shows the form as it was: the next frame
  // shows all of what the click did.
  if (button(f, add, Box{c[10].x, c[10].y, buttonWidth(f, add), c[10].h})) {
    addForeground(s);
    f.animating = true;
  }
  drawTextRecognition(f, s, c[12], c[14]);
  if (s.confirmingLimit) {
    const char* yes = "Ja, speichern";
    const char* no = "Abbrechen";
    const auto q = row(c[16], {flexed(), rigid(f.dp(12)), rigid(buttonWidth(f, yes)), rigid(f.dp(8)),
                               rigid(buttonWidth(f, no))});
    textLeft(f, TextSize::Small, kFormError, q[0], s.limitQuestion);
    Trace("question", s.limitQuestion, q[0]);
    if (buttonAs(f, "confirmLimit", yes, q[2], rgba(0xAA3232FF))) confirmLimit(s, done);
    if (button(f, no, q[4])) cancelLimit(s);
    f.animating = true;
  } else if (!s.errMsg.empty()) {
    textLeft(f, TextSize::Small, kFormError, c[16], s.errMsg);
    Trace("error", s.errMsg, c[16]);
  } else if (savedShows) {
    formSavedLine(f, c[16]);
  }
  if (s.leave.open) {
    answerLeave(s, formLeaveQuestion(f, c[18]), done);
  } else {
    const auto buttons = row(c[18], {flexed(), rigid(buttonWidth(f, "Speichern"))});
    if (button(f, "Speichern", buttons[1])) {
      savePrivacy(s, done);
      f.animating = true;
    }
  }
  formKeyPressed(s, key, done);
  f.draw->PopClipRect();
}

}  // namespace kestrune::ui
