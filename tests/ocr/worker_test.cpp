// The worker on a real database file with real JPEG shots of rendered text.
#include "ocr/worker.h"

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include "db/db.h"
#include "db/dbtest.h"
#include "db/text.h"
#include "ocr/render.h"
#include "support/poll.h"

namespace kestrune::ocr {
namespace {

using namespace std::chrono_literals;
using testing::eventually;

// Compresses one byte per pixel, so the row pitch equals the width, at quality 80. On failure it
// returns an empty vector; the library's buffer is copied and then freed either way.
std::vector<uint8_t> jpegOf(const Gray& g) {
  tjhandle h = tjInitCompress();
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  const int rc = tjCompress2(h, g.pixels.data(), g.width, g.width, g.height, TJPF_GRAY, &buf, &size, TJSAMP_GRAY, 80,
                             0);
  std::vector<uint8_t> out;
  if (rc == 0) out.assign(buf, buf + size);
  tjFree(buf);
  tjDestroy(h);
  return out;
}

// A window of three lines; the middle line is given.
Gray window(const std::string& middle, bool dark = false) {
  // The dark look pairs light text with the same 0x1e grey as the canvas. Border 0 makes each
  // label start exactly at its paste point, so the middle line's words begin near x 30, y 110.
  const testing::Look look = dark ? testing::Look{.fg = "#d4d4d4", .bg = "#1e1e1e", .border = 0}
                                  : testing::Look{.border = 0};
  Gray g = testing::Blank(800, 240, dark ? 0x1e : 0xff);
  testing::Paste(g, testing::Render("Posteingang Rechnungsnummer Lieferschein", look), 30, 30);
  testing::Paste(g, testing::Render(middle, look), 30, 110);
  testing::Paste(g, testing::Render("Kalender Termine Besprechung", look), 30, 190);
  return g;
}

class WorkerTest : public testing::DbTest {
 protected:
  int64_t store(const std::vector<uint8_t>& jpeg) {
    // n_ is increased before use, so each stored shot is captured 5 s after the previous one. The
    // size matches the 800 x 240 images from window().
    auto id = db::Insert({.SessionID = sid_, .CapturedAt = FromUnixMs(1'700'000'000'000 + ++n_ * 5000),
                          .WindowTitle = "Mail", .ProcessName = "mail", .Width = 800, .Height = 240, .Jpeg = jpeg});
    EXPECT_TRUE(id) << id.error().text();
    // On failure the expectation above records the error and 0 is returned.
    return id.value_or(0);
  }
  int64_t store(const Gray& g) { return store(jpegOf(g)); }

  // nullopt means the shot has no text row yet, that is, it was not read.
  std::optional<std::string> text(int64_t id) {
    auto t = db::LoadText(id);
    if (!t) return std::nullopt;
    return t->Text;
  }

  WorkerOptions quick() {
    WorkerOptions o;
    o.idleProbe = 100ms;
    // The shared test machine is never idle: at idle priority the worker
    // would starve there.
    o.idleBusyShare = 1.01;
    o.idlePriority = false;
    return o;
  }

  void SetUp() override {
    DbTest::SetUp();
    sid_ = session("s");
  }
  // The worker is stopped before the database is torn down, since it reads and writes that
  // database.
  void TearDown() override {
    worker_.Stop();
    DbTest::TearDown();
  }

  int64_t sid_ = 0, n_ = 0;
  Worker worker_;
};

bool has(const std::optional<std::string>& text, const std::string& word) {
  return text && text->find(word) != std::string::npos;
}

// The same two-shot check runs on light and then dark windows, each round with its own Start and
// Stop. With the backlog off, each shot is announced through Notify.
TEST_F(WorkerTest, NewShotsAreReadAndUnchangedLinesCarriedOver) {
  for (bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dunkel" : "hell");
    WorkerOptions o = quick();
    o.backlog = false;
    worker_.Start(o);
    const int64_t first = store(window("Zahnarzt Kontoauszug", dark));
    worker_.Notify(first, 0);
    ASSERT_TRUE(eventually([&] { return text(first).has_value(); }, 120s));
    EXPECT_TRUE(has(text(first), "Zahnarzt")) << *text(first);
    EXPECT_TRUE(has(text(first), "Rechnungsnummer")) << *text(first);
    EXPECT_TRUE(has(text(first), "Besprechung")) << *text(first);

    // Only the middle line differs. "Zahnarzt" must be gone, while the unchanged "Rechnungsnummer"
    // must come through, carried over from the first shot.
    const int64_t second = store(window("Steuerberater Kontoauszug", dark));
    worker_.Notify(second, 0);
    ASSERT_TRUE(eventually([&] { return text(second).has_value(); }, 120s));
    EXPECT_TRUE(has(text(second), "Steuerberater")) << *text(second);
    EXPECT_FALSE(has(text(second), "Zahnarzt")) << *text(second);
    EXPECT_TRUE(has(text(second), "Rechnungsnummer")) << "carried over: " << *text(second);
    auto words = db::LoadText(second);
    ASSERT_TRUE(words);
    const auto found = std::find_if(words->Words.begin(), words->Words.end(),
                                    [](const db::WordBox& w) { return w.Text == "Steuerberater"; });
    ASSERT_NE(found, words->Words.end());
    // The middle line was pasted at (30, 110) in an 800 x 240 image, so its first word should lie
    // near x 0.0375 and y 0.458.
    EXPECT_NEAR(found->X, 30.0 / 800, 0.02);
    EXPECT_NEAR(found->Y, 110.0 / 240, 0.05);
    worker_.Stop();
  }
}

// All three shots exist before the worker starts, so they are read from the backlog. The middle
// one holds four bytes that are no complete JPEG.
TEST_F(WorkerTest, TheBacklogIsReadNewestFirstAndUnreadableShotsAreMarked) {
  const int64_t older = store(window("Urlaubsantrag"));
  const int64_t broken = store(std::vector<uint8_t>{0xff, 0xd8, 0x01, 0x02});
  const int64_t newest = store(window("Gehaltsabrechnung"));
  WorkerOptions o = quick();
  o.idleProbe = 1500ms;  // room to stop after the first shot
  worker_.Start(o);
  // Polling every 5 ms lets Stop come soon after the first shot is recognised, inside the longer
  // idle probe.
  ASSERT_TRUE(eventually([&] { return worker_.Recognised() >= 1; }, 120s, 5ms));
  worker_.Stop();
  EXPECT_TRUE(has(text(newest), "Gehaltsabrechnung"));
  // The older shot still lacking text shows that the newest was taken first.
  EXPECT_FALSE(text(older).has_value()) << "newest first";

  o.idleProbe = 50ms;
  worker_.Start(o);
  // The restart with a short probe must finish both the older shot and the broken one.
  ASSERT_TRUE(eventually([&] { return text(older).has_value() && text(broken).has_value(); }, 120s));
  EXPECT_TRUE(has(text(older), "Urlaubsantrag"));
  EXPECT_EQ(*text(broken), "") << "stored empty, not tried again and again";
  // No shot is left waiting for text once the broken one has been marked.
  auto waiting = db::CountWithoutText();
  ASSERT_TRUE(waiting);
  EXPECT_EQ(*waiting, 0);
}

// Configure with the defaults keeps the worker running. Turning OCR off stops its thread, and
// turning it on again with other languages starts it anew.
TEST_F(WorkerTest, TurnedOffItHoldsNoThreadAndLanguagesRestartIt) {
  config::Config c = config::Default();
  EXPECT_TRUE(c.OcrEnabled);
  worker_.Start(quick());
  worker_.Configure(c);
  EXPECT_TRUE(worker_.Running());
  const int64_t id = store(window("Datenschutz"));
  worker_.Notify(id, 1);
  ASSERT_TRUE(eventually([&] { return text(id).has_value(); }, 120s));
  c.OcrEnabled = false;
  worker_.Configure(c);
  EXPECT_FALSE(worker_.Running());
  // This shot is announced while the worker is off; its text is not checked afterwards.
  worker_.Notify(store(window("Ausgeschaltet")), 1);
  c.OcrEnabled = true;
  c.OcrLanguages = {"eng"};
  worker_.Configure(c);
  EXPECT_TRUE(worker_.Running());
  // A shot deleted before it was read is no error.
  worker_.Notify(999'999, 0);
  // A later shot must still be read after the notice about a missing shot.
  const int64_t later = store(window("Nachher"));
  worker_.Notify(later, 1);
  EXPECT_TRUE(eventually([&] { return has(text(later), "Nachher"); }, 120s));
}

}  // namespace
}  // namespace kestrune::ocr
