// The privacy view without a window: the lists as one entry per line, the
// foreground process taken over, validation, and a save against a real
// configuration file, the shared state and the capture loop's channel.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "config/config.h"
#include "db/db.h"
#include "db/text.h"
#include "support/tz_guard.h"
#include "eventlog/eventlog.h"
#include "ui/formtest.h"
#include "state/state.h"
#include "ui/views/privacy.h"
#include "ui/views/settings.h"

namespace kestrune::ui {
namespace {

class PrivacyTest : public testing::FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    config::Config c = config::Default();
    c.IntervalSeconds = 7;
    c.Monitors = {1};
    publish(c);
  }
};

TEST(PrivacyLists, OneEntryPerLine) {
  struct Case {
    const char* text;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"", {}},
      {"\n\n  \n", {}},
      {"keepassxc", {"keepassxc"}},
      {"  KeePassXC \r\n1password.exe\n\n", {"KeePassXC", "1password.exe"}},
      {"Online-Banking\n\xc3\x9c" "berweisung", {"Online-Banking", "\xc3\x9c" "berweisung"}},
  };
  for (const Case& c : cases) EXPECT_EQ(entriesOf(c.text), c.want) << c.text;
  EXPECT_EQ(linesOf({"a", "b c"}), "a\nb c\n");
  EXPECT_EQ(entriesOf(linesOf({"x\ny"})), std::vector<std::string>{"x y"});
}

TEST_F(PrivacyTest, StartsFromTheConfigurationAndTheForegroundProcess) {
  privacyState s = newPrivacyState();
  EXPECT_EQ(s.processes, "");
  EXPECT_EQ(s.titles, "");
  EXPECT_TRUE(s.privateWindows);
  EXPECT_EQ(s.storageLimit, "0");
  EXPECT_EQ(foregroundLine(s), "Aktuell im Vordergrund: -");
  EXPECT_FALSE(addForeground(s)) << "nothing known yet";
  EXPECT_EQ(s.processes, "");

  config::Config c = base_;
  c.ExcludeProcesses = {"keepassxc"};
  c.ExcludeTitles = {"Bank", "Gehalt"};
  c.ExcludePrivateWindows = false;
  c.StorageLimitGB = 2.5;
  state::SetConfig(c);
  state::NoteForeground("KeePassXC");
  s = newPrivacyState();
  EXPECT_EQ(s.processes, "keepassxc\n");
  EXPECT_EQ(s.titles, "Bank\nGehalt\n");
  EXPECT_FALSE(s.privateWindows);
  EXPECT_EQ(s.storageLimit, "2.5");
  EXPECT_EQ(foregroundLine(s), "Aktuell im Vordergrund: KeePassXC");

  // Listed already, without case: not twice.
  EXPECT_TRUE(addForeground(s));
  EXPECT_EQ(s.processes, "keepassxc\n");
  state::NoteForeground("soffice.bin");
  followForeground(s);  // each frame
  EXPECT_TRUE(addForeground(s));  // "Dieses Programm ausschliessen"
  EXPECT_EQ(s.processes, "keepassxc\nsoffice.bin\n");
  EXPECT_FALSE(saved()) << "taken into the list, saved only with Speichern";
}

TEST_F(PrivacyTest, RejectedLimitsSaveNothing) {
  for (const char* limit : {"", ".", "1.2.3", "1e3"}) {
    privacyState s = newPrivacyState();
    s.storageLimit = limit;
    s.processes = "keepassxc";
    auto st = applyPrivacy(s);
    ASSERT_FALSE(st) << limit;
    EXPECT_EQ(st.error().text(), "Speicherlimit muss eine Zahl >= 0 sein (GB, 0 = aus)");
    EXPECT_EQ(state::Config(), base_);
    EXPECT_FALSE(saved());
    EXPECT_FALSE(state::ConfigCh.ready());
  }
  // The same through the click, which shows the message and stays.
  privacyState s = newPrivacyState();
  s.storageLimit = ".";
  bool left = false;
  savePrivacy(s, [&] { left = true; });
  EXPECT_FALSE(left);
  EXPECT_EQ(s.errMsg, "Speicherlimit muss eine Zahl >= 0 sein (GB, 0 = aus)");
}

// The recognition switch is saved with the rest; the recognised text goes
// only after the question is answered with yes.
TEST_F(PrivacyTest, RecognitionSwitchAndDeletingTheRecognisedText) {
  privacyState s = newPrivacyState();
  EXPECT_TRUE(s.recognizeText);
  s.recognizeText = false;
  ASSERT_TRUE(applyPrivacy(s));
  state::ConfigCh.tryRecv();
  EXPECT_FALSE(state::Config().OcrEnabled);
  EXPECT_NE(testing::TempDir::read(dir_.file("config.yaml")).find("ocr_enabled: false\n"), std::string::npos);
  EXPECT_FALSE(newPrivacyState().recognizeText);

  ASSERT_TRUE(db::Open(dir_.str()));
  const int64_t sid = db::NewSession("s").value_or(0);
  const int64_t id = db::Insert({.SessionID = sid, .CapturedAt = NowMs(), .WindowTitle = "t", .ProcessName = "p",
                                 .Width = 1, .Height = 1, .Jpeg = std::vector<uint8_t>{1}})
                         .value_or(0);
  ASSERT_TRUE(db::SaveText(id, {.Text = "Kontostand", .Words = {}}));
  confirmDeleteText(s);  // no question asked: nothing
  EXPECT_TRUE(db::LoadText(id));
  askDeleteText(s);
  EXPECT_TRUE(s.confirmingDeleteText);
  cancelDeleteText(s);
  EXPECT_FALSE(s.confirmingDeleteText);
  EXPECT_TRUE(db::LoadText(id));
  askDeleteText(s);
  confirmDeleteText(s);
  EXPECT_FALSE(s.confirmingDeleteText);
  EXPECT_FALSE(db::LoadText(id));
  EXPECT_EQ(s.textMsg, "Erkannter Text geloescht");
  EXPECT_FALSE(s.textMsgErr);
  db::Close();
  askDeleteText(s);
  confirmDeleteText(s);
  EXPECT_TRUE(s.textMsgErr) << "a closed database is an error shown, not a crash";
}

// A limit below what is stored deletes at once: saving it first says how
// many shots of which days would go and asks; "Abbrechen" saves nothing.
TEST_F(PrivacyTest, ALimitThatDeletesAsksFirst) {
  TzGuard tz("Europe/Berlin");
  ASSERT_TRUE(db::Open(dir_.file("out")));
  auto sid = db::NewSession("2026-01-01_00-00-00");
  ASSERT_TRUE(sid);
  const std::vector<uint8_t> jpeg(1000, 1);
  for (int i = 0; i < 10; ++i) {
    ASSERT_TRUE(db::Insert({.SessionID = *sid, .CapturedAt = LocalMidnight(2026, 3, 1 + i) + std::chrono::hours(9),
                            .WindowTitle = "t", .ProcessName = "p", .Width = 1, .Height = 1, .Jpeg = jpeg}));
  }
  privacyState s = newPrivacyState();
  s.storageLimit = "0.000005";  // 5,368 bytes: 95 % keep five shots
  bool left = false;
  const std::function<void()> leave = [&] { left = true; };
  savePrivacy(s, leave);
  EXPECT_FALSE(left);
  EXPECT_TRUE(s.confirmingLimit);
  EXPECT_EQ(s.limitQuestion,
            "Das Limit loescht sofort 5 Screenshots (die aeltesten, 2026-03-01 bis 2026-03-05). Trotzdem speichern?");
  EXPECT_FALSE(saved());
  cancelLimit(s);
  EXPECT_FALSE(s.confirmingLimit);
  EXPECT_FALSE(saved());
  confirmLimit(s, leave);  // no question asked: nothing
  EXPECT_FALSE(saved());

  savePrivacy(s, leave);
  ASSERT_TRUE(s.confirmingLimit);
  confirmLimit(s, leave);
  EXPECT_FALSE(left) << "a save stays in the view";
  EXPECT_TRUE(s.savedAt.has_value()) << "and says so";
  EXPECT_FALSE(privacyChanged(s)) << "filled afresh from what was saved";
  EXPECT_TRUE(saved());
  EXPECT_EQ(state::Config().StorageLimitGB, 0.000005);
  ASSERT_TRUE(state::ConfigCh.tryRecv()) << "sent to the capture loop";

  // A limit above what is stored saves at once.
  s = newPrivacyState();
  s.storageLimit = "1";
  left = false;
  formKeyPressed(s, FormKey::Save, leave);  // Return
  EXPECT_FALSE(left);
  EXPECT_TRUE(s.savedAt.has_value());
  EXPECT_FALSE(s.confirmingLimit);
  EXPECT_TRUE(state::ConfigCh.tryRecv());

  // Leaving with edits, answered "Speichern": the limit still asks first,
  // and the view is left once it is saved; "Abbrechen" there stays.
  s.storageLimit = "0.000003";
  s.leave.open = true;
  answerLeave(s, LeaveAnswer::Save, leave);
  EXPECT_FALSE(left);
  EXPECT_FALSE(s.leave.open);
  ASSERT_TRUE(s.confirmingLimit);
  formKeyPressed(s, FormKey::Cancel, leave);  // Escape answers the limit's question
  EXPECT_FALSE(left);
  EXPECT_FALSE(s.confirmingLimit);
  s.leave.open = true;
  formKeyPressed(s, FormKey::Save, leave);  // Return answers "Speichern"
  ASSERT_TRUE(s.confirmingLimit);
  formKeyPressed(s, FormKey::Save, leave);  // and then "Ja, speichern"
  EXPECT_TRUE(left);
  EXPECT_EQ(state::Config().StorageLimitGB, 0.000003);
  EXPECT_TRUE(state::ConfigCh.tryRecv());
  db::Close();
}

// A save that fails publishes nothing: the unsaved lists neither drive the
// recording nor ride along with the next successful save.
TEST_F(PrivacyTest, AFailedSaveChangesNothing) {
  // A directory in the file's place: the rename over it fails, also for root.
  std::filesystem::create_directories(dir_.file("config.yaml") + "/keep");
  privacyState s = newPrivacyState();
  s.processes = "keepassxc";
  s.storageLimit = "1";
  auto st = applyPrivacy(s);
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().text().starts_with("Konnte nicht speichern: ")) << st.error().text();
  EXPECT_EQ(state::Config(), base_);
  EXPECT_FALSE(state::ConfigCh.ready());

  std::filesystem::remove_all(dir_.file("config.yaml"));
  settingsState other = settingsFrom(state::Config());
  other.interval = "4";
  ASSERT_TRUE(applySettings(other));
  waitForSettingsCleanups();
  auto file = config::Load("config.yaml");
  ASSERT_TRUE(file);
  EXPECT_TRUE(file->ExcludeProcesses.empty()) << "the failed save's list was written later";
  EXPECT_EQ(file->StorageLimitGB, 0);
}

TEST_F(PrivacyTest, SavedPublishedAndSentLikeTheSettings) {
  privacyState s = newPrivacyState();
  s.processes = " KeePassXC\n\n1password.exe ";
  s.titles = "Online-Banking\n";
  s.privateWindows = false;
  s.storageLimit = " 0.5 ";
  bool left = false;
  savePrivacy(s, [&] { left = true; });
  EXPECT_FALSE(left) << "a save stays in the view";
  EXPECT_EQ(s.errMsg, "");
  EXPECT_TRUE(s.savedAt.has_value()) << "and says so";
  EXPECT_EQ(s.processes, "KeePassXC\n1password.exe\n") << "filled afresh from what was saved";
  EXPECT_FALSE(privacyChanged(s));

  config::Config want = base_;
  want.ExcludeProcesses = {"KeePassXC", "1password.exe"};
  want.ExcludeTitles = {"Online-Banking"};
  want.ExcludePrivateWindows = false;
  want.StorageLimitGB = 0.5;
  EXPECT_EQ(state::Config(), want);
  auto file = config::Load("config.yaml");
  ASSERT_TRUE(file);
  EXPECT_EQ(*file, want);
  auto sent = state::ConfigCh.tryRecv();
  ASSERT_TRUE(sent);
  EXPECT_EQ(*sent, want);

  // Back to the defaults: the file is the eighteen lines again.
  s = newPrivacyState();
  s.processes = "";
  s.titles = "";
  s.privateWindows = true;
  s.storageLimit = "0";
  ASSERT_TRUE(applyPrivacy(s));
  state::ConfigCh.tryRecv();
  config::Config plain = config::Default();
  plain.IntervalSeconds = 7;
  plain.Monitors = {1};
  EXPECT_EQ(testing::TempDir::read(dir_.file("config.yaml")), *config::Encode(plain));
}

}  // namespace
}  // namespace kestrune::ui
