// "ZIP exportieren" tells the user of every outcome with a notice: an export
// that could not write its archive, and one refused beside a running one.
#include <gtest/gtest.h>

#include <future>
#include <string>

#include "db/dbtest.h"
#include "export/zipexport.h"
#include "platform/tray.h"
#include "state/state.h"
#include "support/poll.h"
#include "tray/tray.h"

namespace kestrune::traymenu {
namespace {

using kestrune::testing::eventually;

class ExportNotice : public kestrune::testing::DbTest {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    zipexport::ResetForTest();
    const int64_t sid = session("s");
    for (int i = 0; i < 3; ++i) insert(sid, 1000 + i, "Bericht", "editor.exe");
  }
  void TearDown() override {
    zipexport::SetEntryHookForTest({});
    zipexport::CancelAll();
    zipexport::ResetForTest();
    state::ResetForTest();
    DbTest::TearDown();
  }
  void exportInto(const std::string& dir) {
    config::Config c = config::Default();
    c.OutputDir = dir;
    state::SetConfig(c);
    StartExport();
  }
  static bool noticed(const std::string& prefix) { return platform::tray::LastNotice().starts_with(prefix); }
};

TEST_F(ExportNotice, AnArchiveThatCannotBeCreatedIsTold) {
  exportInto(dir_ / "fehlt");
  ASSERT_TRUE(eventually([] { return noticed("ZIP-Export fehlgeschlagen: Datei erstellen fehlgeschlagen: "); }))
      << platform::tray::LastNotice();
  EXPECT_NE(platform::tray::LastNotice().find("fehlt"), std::string::npos) << platform::tray::LastNotice();
}

TEST_F(ExportNotice, ASecondExportIsRefusedWithANotice) {
  // The first export waits after its first entry until the second was asked for.
  std::promise<void> go;
  std::shared_future<void> released = go.get_future().share();
  zipexport::SetEntryHookForTest([released](int64_t) { released.wait(); });
  exportInto(dir_.str());
  exportInto(dir_.str());
  EXPECT_TRUE(noticed("ZIP-Export laeuft bereits: Kein zweiter gestartet")) << platform::tray::LastNotice();
  go.set_value();
  EXPECT_TRUE(eventually([] { return noticed("ZIP-Export fertig: Archiv gespeichert: "); }))
      << platform::tray::LastNotice();
}

}  // namespace
}  // namespace kestrune::traymenu
