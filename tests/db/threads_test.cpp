// Writers, readers and deletions from several threads share the one
// connection; every statement sees a consistent database.
#include <atomic>
#include <thread>

#include "db/dbtest.h"
#include "db/retention.h"

namespace kestrune::db {
namespace {

using kestrune::testing::DbTest;

// Three writers insert 150 rows each while a reader and a cleaner loop until every writer has
// joined, so the final list must hold exactly 450 rows.
TEST_F(DbTest, ThreadsShareTheConnection) {
  constexpr int kWriters = 3;
  constexpr int kRows = 150;
  std::atomic<bool> writing{true};
  std::atomic<int> readerErrors{0};
  const int64_t base = ToUnixMs(NowMs());

  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([w, base] {
      auto sid = NewSession(fmt::format("writer-{}", w));
      ASSERT_TRUE(sid);
      for (int i = 0; i < kRows; ++i) {
        // Each writer gets its own 10,000 ms band, so capture times never collide: writer 2's row
        // 5 is base + 20005, and that value also seeds its JPEG bytes.
        const int64_t at = base + w * 10000 + i;
        auto s = Insert({.SessionID = *sid, .CapturedAt = FromUnixMs(at), .WindowTitle = "t",
                         .ProcessName = fmt::format("w{}.exe", w), .Width = 1, .Height = 1,
                         .Jpeg = kestrune::testing::bytesFor(static_cast<uint64_t>(at), 2000)});
        ASSERT_TRUE(s) << s.error().text();
      }
    });
  }
  std::thread reader([&] {
    while (writing) {
      auto all = ListFiltered("w1");
      auto totals = Stats();
      if (!all || !totals) ++readerErrors;
      if (all && !all->empty()) {
        const auto& s = all->back();
        auto bytes = LoadJPEG(s.ID);
        // The expected bytes are rebuilt from the row's capture time, so a read that returns
        // another row's image counts as an error.
        if (!bytes || *bytes != kestrune::testing::bytesFor(static_cast<uint64_t>(ToUnixMs(s.CapturedAt)), 2000)) {
          ++readerErrors;
        }
      }
    }
  });
  std::thread cleaner([&] {
    while (writing) {
      // Nothing is old enough and the range is empty: both must simply succeed.
      if (!Cleanup(30) || !DeleteRange(0, 999) || !CountRange(base, base + 100000)) ++readerErrors;
    }
  });
  for (auto& t : writers) t.join();
  // The flag is cleared only after all writers have joined, so reads and deletions overlap the
  // whole insert phase.
  writing = false;
  reader.join();
  cleaner.join();

  EXPECT_EQ(readerErrors, 0);
  auto all = List();
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), static_cast<size_t>(kWriters * kRows));
  for (size_t i = 1; i < all->size(); ++i) EXPECT_LE((*all)[i - 1].CapturedAt, (*all)[i].CapturedAt);
}

}  // namespace
}  // namespace kestrune::db
