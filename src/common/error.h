// Errors as values: a text, a kind, an optional errno, and the cause kept
// attached so that callers can still ask what went wrong underneath.
#pragma once

#include <exception>
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

namespace kestrune {

enum class ErrorKind {
  Other,
  NotFound,       // a file or directory that does not exist
  NoRows,         // a query that found nothing
  AlreadyExists,  // a name or file that is taken
  Invalid,        // input that does not fit (syntax, type, range)
  Io,             // a read or write that failed
};

class Error {
 public:
  explicit Error(std::string text, ErrorKind kind = ErrorKind::Other, int code = 0)
      : text_(std::move(text)), kind_(kind), code_(code) {}

  // "context: <strerror>", with the kind derived from errno (ENOENT -> NotFound).
  static Error fromErrno(std::string_view context, int errnum);

  // "context: cause", keeping the cause reachable. The wrapper takes over the
  // cause's kind so that a plain kind() check sees through the context.
  static Error wrap(std::string_view context, Error cause);

  const std::string& text() const { return text_; }
  ErrorKind kind() const { return kind_; }
  int code() const { return code_; }
  const Error* cause() const { return cause_.get(); }

  // True when this error or any cause in its chain has the kind.
  bool is(ErrorKind kind) const;
  // The innermost cause (this error when it has none).
  const Error& root() const;

 private:
  std::string text_;
  ErrorKind kind_;
  int code_;
  std::shared_ptr<const Error> cause_;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

// Shorthands for the failure side of a Result.
inline std::unexpected<Error> fail(Error e) { return std::unexpected<Error>(std::move(e)); }
inline std::unexpected<Error> fail(std::string text, ErrorKind kind = ErrorKind::Other) {
  return std::unexpected<Error>(Error(std::move(text), kind));
}
inline std::unexpected<Error> failErrno(std::string_view context, int errnum) {
  return std::unexpected<Error>(Error::fromErrno(context, errnum));
}
inline std::unexpected<Error> failWrap(std::string_view context, Error cause) {
  return std::unexpected<Error>(Error::wrap(context, std::move(cause)));
}

// The exception in flight, caught where it must not pass (a callback from C
// code, a thread's body), as an error: "context: what()".
Error FromException(std::string_view context, const std::exception_ptr& e);

// Runs f at such a boundary: an exception that escapes it becomes an error.
template <class F>
Status Contain(std::string_view context, F&& f) noexcept {
  try {
    std::forward<F>(f)();
    return {};
  } catch (...) {
    return fail(FromException(context, std::current_exception()));
  }
}

}  // namespace kestrune

// An error formats as its text.
template <>
struct fmt::formatter<kestrune::Error> : fmt::formatter<std::string_view> {
  template <class Ctx>
  auto format(const kestrune::Error& e, Ctx& ctx) const {
    return fmt::formatter<std::string_view>::format(e.text(), ctx);
  }
};
