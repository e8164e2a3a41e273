// Small pictures of shots for the scrub bar's hover: read and decoded at a
// reduced size on a thread of their own, so that no frame waits for them,
// and the last few kept.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "jpeg/decode.h"

namespace kestrune::ui {

class ThumbCache {
 public:
  // `ready` is called on the decoding thread after each picture is done.
  explicit ThumbCache(std::function<void()> ready, size_t capacity = 24);
  ~ThumbCache();  // stops the thread and waits for it
  ThumbCache(const ThumbCache&) = delete;
  ThumbCache& operator=(const ThumbCache&) = delete;

  // The shot's picture when it is decoded (an empty image when the shot is
  // gone or does not decode). Otherwise it is asked for, in place of an
  // earlier request not yet begun, and nothing is returned.
  std::shared_ptr<const jpeg::Image> get(int64_t id, int minWidth);
  // Forgets every picture (after shots were deleted, an id may be used again).
  void clear();

 private:
  struct Entry {
    int64_t id;
    std::shared_ptr<const jpeg::Image> img;
  };
  struct Request {
    int64_t id;
    int minWidth;
  };
  void run(std::stop_token stop);

  std::function<void()> ready_;
  size_t capacity_;
  std::mutex mu_;
  std::condition_variable_any wake_;
  std::list<Entry> recent_;  // most recently used first
  std::optional<Request> pending_;
  int64_t decoding_ = 0;
  std::jthread worker_;  // last: started after, and stopped before, what it uses
};

}  // namespace kestrune::ui
