// A real Tesseract on small snippets drawn with a real font.
#include "ocr/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "ocr/render.h"

namespace kestrune::ocr {
namespace {

// Counts this process's threads as the entries under /proc/self/task, one per thread on Linux, so
// the test can compare the count before and after the engine ran.
size_t threadCount() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                           std::filesystem::directory_iterator{}));
}

// Keeps only each word's text, in the order Read returned the words, so a whole line compares as
// one vector.
std::vector<std::string> texts(const std::vector<RegionWord>& words) {
  std::vector<std::string> out;
  for (const auto& w : words) out.push_back(w.text);
  return out;
}

TEST(Engine, ReadsLightAndDarkSnippetsWithTheirBoxesOnOneThread) {
  const size_t threadsBefore = threadCount();
  // The temporary jthread joins at the end of this statement, so the thread count below is taken
  // only after all engine work, including RunSingleThreaded, has finished on it.
  std::jthread([] {
    RunSingleThreaded();
    auto engine = Engine::Start({"deu", "eng"});
    ASSERT_TRUE(engine) << engine.error().text();
    struct Case {
      const char* name;
      testing::Look look;
    } cases[] = {{"hell 10pt", {}},
                 {"dunkel 10pt", {.fg = "#cccccc", .bg = "#202124"}},
                 {"hell 9pt DejaVu", {.points = 9, .font = testing::kDejaVuFont}},
                 {"dunkel 12pt", {.fg = "#e0e0e0", .bg = "#2b2b2b", .points = 12}}};
    for (const Case& c : cases) {
      const Gray img = testing::Render("Systemeinstellungen Rechnung 4711 Zahnarzt", c.look);
      ASSERT_FALSE(img.empty()) << c.name;
      // A box over the whole image, so the full snippet is cropped and read.
      const Box all{0, 0, img.width, img.height};
      auto words = (*engine)->Read(Crop(img, all));
      ASSERT_TRUE(words) << c.name << ": " << words.error().text();
      EXPECT_EQ(texts(*words), (std::vector<std::string>{"Systemeinstellungen", "Rechnung", "4711", "Zahnarzt"}))
          << c.name;
      for (size_t i = 0; i < words->size(); ++i) {
        const Box& b = (*words)[i].box;
        // Each box must lie inside the image and be wider than tall, as a one-line word of several
        // letters is. Each word must also start right of the previous word's right edge, so words
        // come left to right with a gap.
        EXPECT_TRUE(b.x >= 0 && b.y >= 0 && b.right() <= img.width && b.bottom() <= img.height) << c.name;
        EXPECT_GT(b.w, b.h) << c.name << " " << (*words)[i].text;
        if (i > 0) {
          EXPECT_GT(b.x, (*words)[i - 1].box.right()) << c.name;
        }
      }
    }
    // An empty image reads as an empty word list, not as an error.
    EXPECT_TRUE((*engine)->Read(Gray{})->empty());
    // With a callback that answers true at once, Read must fail instead of returning words.
    auto cancelled = (*engine)->Read(testing::Render("abgebrochen wird hier"), [] { return true; });
    EXPECT_FALSE(cancelled);
  });
  // OpenMP keeps its pool threads once made: none were made.
  EXPECT_EQ(threadCount(), threadsBefore);
}

TEST(Engine, MissingLanguageDataIsReported) {
  // "xyz" names no installed language, so Start fails with NotFound; an empty list fails as well.
  auto engine = Engine::Start({"xyz"});
  ASSERT_FALSE(engine);
  EXPECT_TRUE(engine.error().is(ErrorKind::NotFound)) << engine.error().text();
  EXPECT_FALSE(Engine::Start({}));
}

}  // namespace
}  // namespace kestrune::ocr
