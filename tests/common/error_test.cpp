#include "common/error.h"

#include <cerrno>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

namespace kestrune {
namespace {

TEST(Error, WrapPutsContextInFrontAndKeepsTheCause) {
  const Error root = Error::fromErrno("open config.yaml", ENOENT);
  const Error mid = Error::wrap("config laden", root);
  const Error top = Error::wrap("start", mid);

  EXPECT_EQ(top.text(), "start: config laden: open config.yaml: No such file or directory");
  ASSERT_NE(top.cause(), nullptr);
  EXPECT_EQ(top.cause()->text(), mid.text());
  EXPECT_EQ(top.root().text(), "open config.yaml: No such file or directory");
  EXPECT_EQ(top.root().code(), ENOENT);
  EXPECT_EQ(fmt::format("{}", top), top.text());
}

TEST(Error, CallerTellsMissingFileFromOtherFailuresThroughTheChain) {
  struct Case {
    int errnum;
    bool notFound;
  };
  for (const Case c : {Case{ENOENT, true}, Case{EACCES, false}, Case{EISDIR, false}, Case{ENOSPC, false}}) {
    const Error e = Error::wrap("outer", Error::wrap("inner", Error::fromErrno("read x", c.errnum)));
    EXPECT_EQ(e.is(ErrorKind::NotFound), c.notFound) << e.text();
    EXPECT_EQ(e.kind() == ErrorKind::NotFound, c.notFound);
  }
  // A wrapper of its own kind still finds the cause's kind underneath.
  Error own("parse", ErrorKind::Invalid);
  EXPECT_FALSE(own.is(ErrorKind::NotFound));
}

// What a boundary that no exception may cross makes of one.
TEST(Error, ContainTurnsAnEscapingExceptionIntoAnError) {
  struct Case {
    std::function<void()> body;
    std::string text;  // empty: no error
  };
  const Case cases[] = {
      {[] {}, ""},
      {[] { throw std::bad_alloc(); }, "tray: std::bad_alloc"},
      {[] { throw std::runtime_error("kaputt"); }, "tray: kaputt"},
      {[] { throw 7; }, "tray: unbekannte Ausnahme"},
  };
  for (const Case& c : cases) {
    const Status st = Contain("tray", c.body);
    EXPECT_EQ(st ? "" : st.error().text(), c.text);
  }
}

TEST(Error, ResultCarriesEitherSide) {
  auto f = [](bool ok) -> Result<int> {
    if (ok) return 7;
    return fail("kaputt", ErrorKind::Io);
  };
  EXPECT_EQ(f(true).value(), 7);
  ASSERT_FALSE(f(false).has_value());
  EXPECT_EQ(f(false).error().text(), "kaputt");
  EXPECT_EQ(f(false).error().kind(), ErrorKind::Io);
}

}  // namespace
}  // namespace kestrune
