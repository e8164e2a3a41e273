#include "ui/views/thumbs.h"

#include <utility>

#include "db/db.h"

namespace kestrune::ui {

ThumbCache::ThumbCache(std::function<void()> ready, size_t capacity)
    : ready_(std::move(ready)), capacity_(capacity), worker_([this](std::stop_token stop) { run(stop); }) {}

ThumbCache::~ThumbCache() {
  worker_.request_stop();
  worker_.join();
}

std::shared_ptr<const jpeg::Image> ThumbCache::get(int64_t id, int minWidth) {
  std::lock_guard lk(mu_);
  for (auto it = recent_.begin(); it != recent_.end(); ++it) {
    if (it->id != id) continue;
    recent_.splice(recent_.begin(), recent_, it);
    return recent_.front().img;
  }
  if (decoding_ != id && !(pending_ && pending_->id == id)) {
    pending_ = Request{id, minWidth};
    wake_.notify_one();
  }
  return nullptr;
}

void ThumbCache::clear() {
  std::lock_guard lk(mu_);
  recent_.clear();
}

void ThumbCache::run(std::stop_token stop) {
  for (;;) {
    Request req{};
    {
      std::unique_lock lk(mu_);
      if (!wake_.wait(lk, stop, [this] { return pending_.has_value(); })) return;
      req = *std::exchange(pending_, std::nullopt);
      decoding_ = req.id;
    }
    auto img = std::make_shared<jpeg::Image>();
    if (auto bytes = db::LoadJPEG(req.id); bytes) {
      if (!jpeg::DecodeReduced(*bytes, req.minWidth, *img)) *img = jpeg::Image{};
    }
    {
      std::lock_guard lk(mu_);
      decoding_ = 0;
      recent_.push_front({req.id, std::move(img)});
      if (recent_.size() > capacity_) recent_.pop_back();
    }
    if (ready_) ready_();
  }
}

}  // namespace kestrune::ui
