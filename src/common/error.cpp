/*
 * Builds and inspects error chains. fromErrno and wrap prefix the context to the text, and wrap
 * keeps the inner error behind a shared pointer; is and root walk that chain through cause().
 */
#include "common/error.h"

#include <cerrno>
#include <system_error>

namespace kestrune {

Error Error::fromErrno(std::string_view context, int errnum) {
  ErrorKind kind = ErrorKind::Io;
  if (errnum == ENOENT) kind = ErrorKind::NotFound;
  if (errnum == EEXIST) kind = ErrorKind::AlreadyExists;
  std::string msg = std::generic_category().message(errnum);
  // An empty context gives the bare message, with no leading colon.
  if (context.empty()) return Error(std::move(msg), kind, errnum);
  return Error(fmt::format("{}: {}", context, msg), kind, errnum);
}

Error FromException(std::string_view context, const std::exception_ptr& e) {
  std::string what = "unbekannte Ausnahme";
  try {
    // A null exception_ptr, or one holding something not derived from std::exception, keeps the
    // fallback text.
    if (e) std::rethrow_exception(e);
  } catch (const std::exception& ex) {
    what = ex.what();
  } catch (...) {
  }
  return Error(fmt::format("{}: {}", context, what));
}

Error Error::wrap(std::string_view context, Error cause) {
  // Kind and code are copied from the cause, so kind() and code() on the wrapper match the
  // cause's.
  Error e(fmt::format("{}: {}", context, cause.text()), cause.kind(), cause.code());
  e.cause_ = std::make_shared<const Error>(std::move(cause));
  return e;
}

bool Error::is(ErrorKind kind) const {
  for (const Error* e = this; e != nullptr; e = e->cause()) {
    if (e->kind_ == kind) return true;
  }
  return false;
}

const Error& Error::root() const {
  const Error* e = this;
  while (e->cause() != nullptr) e = e->cause();
  return *e;
}

}  // namespace kestrune
