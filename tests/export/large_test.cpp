// Archives around the 16-bit entry limit of the ZIP end record.
#include "export/zipexport.h"

#include "db/retention.h"
#include "export/exporttest.h"

namespace kestrune::zipexport {
namespace {

using kestrune::testing::ExportTest;
using kestrune::testing::logMessages;
using kestrune::testing::RawDb;

TEST_F(ExportTest, ArchivesAroundSixtyFiveThousandEntries) {
  const int64_t sid = session("s");
  const int64_t base = 1714557600000;
  {
    // Filled in one transaction: the export is what is under test here.
    RawDb raw(dbPath());
    raw.exec(fmt::format(
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 65535)"
        " INSERT INTO screenshots (session_id, captured_at, process_name, jpeg_data)"
        " SELECT {}, {} + i * 500, 'app.exe', randomblob(40) FROM n",
        sid, base));
  }
  ASSERT_EQ(db::Stats()->Count, 65536);

  struct Case {
    size_t entries;
    bool zip64;
  };
  for (const Case c : {Case{65536, true}, Case{65535, true}, Case{65534, false}}) {
    // Drop the newest shots down to the wanted count.
    const int64_t keepUpTo = base + static_cast<int64_t>(c.entries - 1) * 500;
    ASSERT_TRUE(db::DeleteRange(keepUpTo + 1, keepUpTo + 10000));
    eventlog::Clear();

    auto path = exportAll(dir_.str());
    ASSERT_TRUE(path) << path.error().text();
    EXPECT_EQ(logMessages(), (std::vector<std::string>{fmt::format("ZIP-Export: {} Screenshots -> {}", c.entries, *path)}));
    EXPECT_EQ(kestrune::testing::hasZip64End(*path), c.zip64) << c.entries;
    kestrune::testing::expectArchiveValid(*path, c.entries);
    std::filesystem::remove(*path);
  }
}

}  // namespace
}  // namespace kestrune::zipexport
