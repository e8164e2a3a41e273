// The parts of the file interface that both systems share.
#include "common/file.h"

#include <utility>

namespace kestrune::file {

std::filesystem::path FromUtf8(std::string_view utf8) {
  // From char8_t text the path converts as UTF-8; from char text it would
  // go through the narrow code page on Windows.
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.data()), utf8.size()));
}

std::string ToUtf8(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(reinterpret_cast<const char*>(s.data()), s.size());
}

std::string Join(std::string_view dir, std::string_view name) { return ToUtf8(FromUtf8(dir) / FromUtf8(name)); }

File::File(File&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    (void)Close();
    handle_ = std::exchange(other.handle_, kClosed);
    path_ = std::move(other.path_);
  }
  return *this;
}

File::~File() { (void)Close(); }

}  // namespace kestrune::file
