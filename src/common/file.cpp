// The parts of the file interface that both systems share.
#include "common/file.h"

#include <utility>

namespace kestrune::file {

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
