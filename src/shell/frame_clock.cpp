// Pictures on their own threads, stopped and shown together on one frame clock.
#include "shell/frame_clock.hpp"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "engine/tick.hpp"

namespace stereo {

Picture::Picture(FrameClock& clock, std::uint64_t id, const PicturePlace& place,
                 std::uint32_t seedBase, std::int64_t now)
    : clock_(clock),
      id_(id),
      place_(place),
      surface_(place.drawnWidth(), place.drawnHeight(), kTwipsPerPixel),
      state_(std::make_unique<SaverState>()),
      nextSeed_(seedBase),
      fixedSeeds_(clock.options().fixedSeed != 0),
      // Timer1's first period.
      nextTick_(now + 10'000'000) {
  surface_.setBackgroundColor(rgb(0, 0, 0));
  surface_.setCosts(kOperationCosts);
  // The falling overlays' copy of the screen, at the size they will give it: taken now, the
  // memory a long run holds stays the same from its first minute on.
  state_->sizeScreenCopy(long(surface_.width()) + 1, long(surface_.height()) + 1);
  thread_ = std::thread([this] { threadMain(); });
}

Picture::~Picture() {
  if (thread_.joinable()) cancel();
}

void Picture::rearmTimer(int milliseconds) {
  nextTick_ = clock_.screen().now() + std::int64_t(milliseconds) * 1'000'000;
}

std::uint32_t Picture::randomSeed() {
  if (fixedSeeds_) return nextSeed_++;
  const auto t = std::uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
  // Pictures that start their ticks at the same moment still draw different scenes.
  return std::uint32_t(t ^ (t >> 32)) ^ (nextSeed_ * 0x9e3779b9u);
}

void Picture::release() {
  {
    const std::lock_guard lock(mutex_);
    running_ = true;
  }
  wake_.notify_one();
}

void Picture::cancel() {
  {
    const std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void Picture::stop() {
  {
    const std::lock_guard lock(mutex_);
    running_ = false;
  }
  clock_.stopped();
  awaitRelease();
}

void Picture::awaitRelease() {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return running_ || cancelled_; });
  if (cancelled_) throw Cancelled{};
}

void Picture::frameBoundary() {
  surface_.setChargeLimit(FramePacer::nextBoundary(surface_.charged()), onFrameBoundary, this);
  stop();
}

void Picture::threadMain() {
  const std::vector<int>& scenes = clock_.options().scenes;
  try {
    // Stopped until Timer1 first expires.
    awaitRelease();
    for (;;) {
      inTick_ = true;
      surface_.setChargeLimit(FramePacer::nextBoundary(surface_.charged()), onFrameBoundary, this);
      const int forced = scenes.empty() ? 0 : scenes[std::size_t(ticks_ % long(scenes.size()))];
      ++ticks_;
      runTick(*state_, surface_, *this, forced);
      inTick_ = false;
      stop();
    }
  } catch (const Cancelled&) {
    // The picture ends where it stands: its monitor went away or changed size.
  }
}

FrameClock::FrameClock(Screen& screen, PictureOptions options)
    : screen_(screen),
      options_(std::move(options)),
      wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (wakeFd_ < 0) std::abort();
}

FrameClock::~FrameClock() {
  pictures_.clear();
  ::close(wakeFd_);
}

void FrameClock::setLayout(const std::vector<PicturePlace>& places) {
  std::vector<std::unique_ptr<Picture>> next;
  next.reserve(places.size());
  const std::int64_t now = screen_.now();
  for (const PicturePlace& place : places) {
    auto same = std::find_if(pictures_.begin(), pictures_.end(),
                             [&](const auto& p) { return p && p->place() == place; });
    if (same != pictures_.end()) {
      next.push_back(std::move(*same));
      continue;
    }
    const std::uint32_t base = options_.fixedSeed != 0
                                   ? options_.fixedSeed + PictureOptions::kSeedStride * created_
                                   : created_;
    next.push_back(std::make_unique<Picture>(*this, created_, place, base, now));
    ++created_;
  }
  // Those left over end here, each where it stands.
  pictures_ = std::move(next);
}

int FrameClock::pictureAt(int output, int x, int y) const {
  for (std::size_t k = 0; k < pictures_.size(); ++k) {
    const PicturePlace& s = pictures_[k]->place();
    if (s.output == output && x >= s.rect.x0 && x < s.rect.x1 && y >= s.rect.y0 && y < s.rect.y1)
      return int(k);
  }
  return -1;
}

void FrameClock::stopped() {
  {
    const std::lock_guard lock(mutex_);
    --running_;
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void FrameClock::run() {
  for (;;) {
    screen_.between();
    std::int64_t now = screen_.now();
    bool wasDrawing = false;
    std::vector<Picture*> released;
    for (const auto& p : pictures_) {
      wasDrawing = wasDrawing || p->drawing();
      if (p->due(now)) released.push_back(p.get());
    }
    if (!released.empty()) {
      // After a spell with nothing drawing, the clock starts again from now.
      if (!wasDrawing) pacer_.restart(frames_, now);
      {
        const std::lock_guard lock(mutex_);
        running_ = int(released.size());
      }
      for (Picture* p : released)
        p->release();
      for (;;) {
        {
          const std::lock_guard lock(mutex_);
          if (running_ == 0) break;
        }
        if (!screen_.wait(kNever, wakeFd_, true)) return;
        std::uint64_t count;
        [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
      }
    }
    for (std::size_t k = 0; k < pictures_.size(); ++k)
      screen_.show(k, *pictures_[k]);
    screen_.flush();

    bool drawing = false;
    std::int64_t until = kNever;
    for (const auto& p : pictures_) {
      drawing = drawing || p->drawing();
      until = std::min(until, p->nextTick());
    }
    if (drawing) {
      // The next frame falls due one frame on, as the window's pacer has it for the frames drawn:
      // a machine too slow for the pace takes the lag as given instead of hurrying to make it up.
      frames_ += kFrameTime;
      until = pacer_.boundary(frames_, screen_.now());
    }
    if (!screen_.wait(until, -1, false)) return;
  }
}

}  // namespace stereo
