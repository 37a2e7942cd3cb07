// Pictures on stacks of their own, run a frame at a time on a few threads and shown together on
// one frame clock.
#include "shell/frame_clock.hpp"

#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <new>
#include <system_error>
#include <thread>

#include "engine/tick.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define STEREO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define STEREO_ASAN 1
#endif
#endif
#ifdef STEREO_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

namespace stereo {

namespace {

// How long a refresh asked of the screen may take before the clock counts one itself.
constexpr std::int64_t kRefreshOverdue = 100'000'000;

// A tick needs under 8 KiB of stack (every scene, twips and pixels, measured); the rest is for
// what runs on top of it now and then: unwinding a cancelled tick, a signal handler. The
// sanitizers' frames are larger, and their reports run there too.
#ifdef STEREO_ASAN
constexpr std::size_t kStackBytes = std::size_t(1) << 20;
#else
constexpr std::size_t kStackBytes = std::size_t(128) << 10;
#endif
// The worker threads' own stacks only hold the loop that runs pictures.
constexpr std::size_t kWorkerStackBytes = std::size_t(256) << 10;

// Telling AddressSanitizer which stack the thread goes on with (nothing without it).
void startSwitch([[maybe_unused]] void** fakeStack, [[maybe_unused]] const void* bottom,
                 [[maybe_unused]] std::size_t size) {
#ifdef STEREO_ASAN
  __sanitizer_start_switch_fiber(fakeStack, bottom, size);
#endif
}

void finishSwitch([[maybe_unused]] void* fakeStack, [[maybe_unused]] const void** bottomOld,
                  [[maybe_unused]] std::size_t* sizeOld) {
#ifdef STEREO_ASAN
  __sanitizer_finish_switch_fiber(fakeStack, bottomOld, sizeOld);
#endif
}

// swapcontext, made of the two calls it is made of. AddressSanitizer intercepts swapcontext
// (with a warning on stderr, and a clearing of the whole stack's shadow at every switch), and
// the switches are told to it anyway.
void switchContext(ucontext_t* from, const ucontext_t* to) {
  volatile bool back = false;
  getcontext(from);
  if (!back) {
    back = true;
    setcontext(to);
  }
}

}  // namespace

// A stack of its own below a guard page (an overflow faults instead of writing over the heap),
// and the contexts to switch between it and the thread that runs it.
struct Picture::Fiber {
  Fiber() {
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    mapped = page + kStackBytes;
    // Pages are only ever taken as the stack reaches them.
    void* m = mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK, -1, 0);
    if (m == MAP_FAILED) throw std::bad_alloc();
    base = static_cast<char*>(m);
    mprotect(base, page, PROT_NONE);
    stack = base + page;
  }
  ~Fiber() {
#ifdef STEREO_ASAN
    // The frames a cancelled tick left (its entry's, which never returns) leave no marks on
    // whatever is mapped here next.
    __asan_unpoison_memory_region(stack, kStackBytes);
#endif
    munmap(base, mapped);
  }
  Fiber(const Fiber&) = delete;
  Fiber& operator=(const Fiber&) = delete;

  char* base = nullptr;
  std::size_t mapped = 0;
  char* stack = nullptr;  // kStackBytes of it
  ucontext_t self{};
  ucontext_t* caller = nullptr;  // the thread that runs it now
  // AddressSanitizer's record of the picture's stack while the thread is elsewhere, and of the
  // thread's own stack.
  void* fakeStack = nullptr;
  const void* callerBottom = nullptr;
  std::size_t callerSize = 0;
};

// The threads that run the pictures' frames: each takes the next picture of the frame, runs it
// until it stops, tells the clock, and takes the next, until none is left.
class FrameClock::Workers {
 public:
  explicit Workers(FrameClock& clock) : clock_(clock) {}
  ~Workers() {
    {
      const std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_all();
    for (const pthread_t t : threads_)
      pthread_join(t, nullptr);
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  // Each picture runs until it stops, then FrameClock::stopped(). Threads are made as a frame
  // first needs them; where the system refuses one, those there are do the work.
  void run(const std::vector<Picture*>& pictures) {
    const std::size_t wanted =
        std::min<std::size_t>(std::size_t(FrameClock::maxThreads()), pictures.size());
    while (threads_.size() < wanted) {
      pthread_attr_t attributes;
      pthread_attr_init(&attributes);
      pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
      pthread_t t;
      const int error = pthread_create(&t, &attributes, &Workers::threadMain, this);
      pthread_attr_destroy(&attributes);
      if (error != 0) {
        if (threads_.empty()) {
          throw std::system_error(error, std::generic_category(),
                                  "cannot start a thread to draw on");
        }
        break;
      }
      threads_.push_back(t);
    }
    {
      const std::lock_guard lock(mutex_);
      batch_.assign(pictures.begin(), pictures.end());
      next_ = 0;
    }
    wake_.notify_all();
  }

  // Until every picture handed over has stopped and no thread holds one.
  void waitIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return busy_ == 0 && next_ >= batch_.size(); });
  }

 private:
  static void* threadMain(void* self) {
    static_cast<Workers*>(self)->loop();
    return nullptr;
  }

  void loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return quit_ || next_ < batch_.size(); });
      if (quit_) return;
      Picture* picture = batch_[next_++];
      ++busy_;
      lock.unlock();
      picture->run();
      clock_.stopped();
      lock.lock();
      if (--busy_ == 0 && next_ >= batch_.size()) idle_.notify_all();
    }
  }

  FrameClock& clock_;
  std::vector<pthread_t> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  std::vector<Picture*> batch_;  // this frame's pictures, taken in order
  std::size_t next_ = 0;
  int busy_ = 0;
  bool quit_ = false;
};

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
      nextTick_(now + 10'000'000),
      fiber_(std::make_unique<Fiber>()) {
  surface_.setBackgroundColor(rgb(0, 0, 0));
  surface_.setCosts(kOperationCosts);
  // The falling overlays' copy of the screen, at the size they will give it: taken now, the
  // memory a long run holds stays the same from its first minute on.
  state_->sizeScreenCopy(long(surface_.width()) + 1, long(surface_.height()) + 1);
}

Picture::~Picture() {
  // A tick it stands in ends where it stands: unwound on its own stack, whatever it holds freed.
  if (started_ && !finished_) {
    cancelled_ = true;
    run();
  }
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

void Picture::run() {
  if (finished_) return;
  Fiber& f = *fiber_;
  ucontext_t here;
  f.caller = &here;
  if (!started_) {
    started_ = true;
    getcontext(&f.self);
    f.self.uc_stack.ss_sp = f.stack;
    f.self.uc_stack.ss_size = kStackBytes;
    f.self.uc_link = nullptr;
    const auto address = std::uint64_t(reinterpret_cast<std::uintptr_t>(this));
    makecontext(&f.self, reinterpret_cast<void (*)()>(&Picture::entry), 2, unsigned(address >> 32),
                unsigned(address & 0xffffffffu));
  }
  void* fakeStack = nullptr;
  startSwitch(&fakeStack, f.stack, kStackBytes);
  switchContext(&here, &f.self);
  finishSwitch(fakeStack, nullptr, nullptr);
}

void Picture::entry(unsigned high, unsigned low) {
  auto* p = reinterpret_cast<Picture*>(std::uintptr_t((std::uint64_t(high) << 32) | low));
  Fiber& f = *p->fiber_;
  finishSwitch(nullptr, &f.callerBottom, &f.callerSize);
  p->tickLoop();
  p->finished_ = true;
  // For good: this stack is left as it stands.
  startSwitch(nullptr, f.callerBottom, f.callerSize);
  setcontext(f.caller);
}

void Picture::stop() {
  Fiber& f = *fiber_;
  startSwitch(&f.fakeStack, f.callerBottom, f.callerSize);
  switchContext(&f.self, f.caller);
  // Run again, perhaps by another thread.
  finishSwitch(f.fakeStack, &f.callerBottom, &f.callerSize);
  if (cancelled_) throw Cancelled{};
}

void Picture::frameBoundary() {
  stop();
  // The next frame ends a frame's charge after this one's end, so that overshoots do not add up;
  // one that ran past all of it still draws.
  frameEnd_ = std::max(frameEnd_ + frameCharge_, surface_.charged() + 1);
  surface_.setChargeLimit(frameEnd_, onFrameBoundary, this);
}

void Picture::tickLoop() {
  const std::vector<int>& scenes = clock_.options().scenes;
  try {
    for (;;) {
      inTick_ = true;
      // A tick begins with a whole frame.
      frameEnd_ = surface_.charged() + frameCharge_;
      surface_.setChargeLimit(frameEnd_, onFrameBoundary, this);
      DepthMapSource* const depthMaps = clock_.options().depthMaps.get();
      if (const auto map = depthMaps ? depthMaps->mapForTick(ticks_) : nullptr) {
        ++ticks_;
        runDepthTick(*state_, surface_, *this, *map);
      } else {
        const int forced = scenes.empty() ? 0 : scenes[std::size_t(ticks_ % long(scenes.size()))];
        ++ticks_;
        runTick(*state_, surface_, *this, forced);
      }
      inTick_ = false;
      stop();
    }
  } catch (const Cancelled&) {
    // The picture ends where it stands: its monitor went away or changed size.
  } catch (...) {
    // For the clock to raise on its own thread.
    failure_ = std::current_exception();
  }
}

int FrameClock::maxThreads() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0)
    return CPU_COUNT(&cpus);
  return int(std::max(1u, std::thread::hardware_concurrency()));
}

FrameClock::FrameClock(Screen& screen, PictureOptions options)
    : screen_(screen),
      options_(std::move(options)),
      workers_(std::make_unique<Workers>(*this)),
      wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  if (wakeFd_ < 0)
    throw std::system_error(errno, std::generic_category(), "cannot make an eventfd");
}

FrameClock::~FrameClock() {
  // A run that ended in the middle of a frame: the pictures still running stop first.
  workers_->waitIdle();
  pictures_.clear();
  workers_.reset();
  ::close(wakeFd_);
}

void FrameClock::setLayout(const std::vector<PicturePlace>& places) {
  workers_->waitIdle();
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
  // The refreshes they follow.
  std::vector<Refresh> refreshes;
  refreshIndex_.clear();
  for (const auto& p : pictures_) {
    const int id = screen_.refreshOf(p->place());
    auto it = std::find_if(refreshes.begin(), refreshes.end(),
                           [&](const Refresh& r) { return r.id == id; });
    if (it == refreshes.end()) {
      // Each begins afresh: what was asked of the screen may never come now.
      Refresh r;
      r.id = id;
      r.period = std::max<std::int64_t>(screen_.refreshPeriod(id), 1'000'000);
      refreshes.push_back(r);
      it = refreshes.end() - 1;
    }
    refreshIndex_.push_back(std::size_t(it - refreshes.begin()));
  }
  refreshes_ = std::move(refreshes);
}

FrameClock::Refresh* FrameClock::findRefresh(int id) {
  for (Refresh& r : refreshes_)
    if (r.id == id) return &r;
  return nullptr;
}

void FrameClock::refreshed(int refresh, std::uint64_t count) {
  if (Refresh* r = findRefresh(refresh); r && r->asked) {
    r->asked = false;
    r->came += count;
  }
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
  std::vector<Picture*> released;
  for (;;) {
    std::int64_t now = screen_.now();
    for (const auto& p : pictures_) {
      if (!p->drawing() && p->due(now)) {
        screen_.ticksDue();
        break;
      }
    }
    screen_.between();
    now = screen_.now();
    // The refreshes counted on the clock that have fallen.
    for (Refresh& r : refreshes_) {
      if (!r.drawing) continue;
      if (!r.told) {
        r.came += r.timer.take(now);
      } else if (r.asked && now - r.askedAt >= kRefreshOverdue) {
        // Word of a refresh that does not come (a monitor switched off) holds no picture up.
        r.came += 1;
        r.askedAt = now;
      }
    }
    // A picture drawing runs a frame at each refresh of its own, one beginning a tick at once.
    released.clear();
    for (std::size_t k = 0; k < pictures_.size(); ++k) {
      Picture& p = *pictures_[k];
      Refresh& r = refreshes_[refreshIndex_[k]];
      if (p.drawing() ? r.came > 0 : p.due(now)) {
        p.setFrameCharge(p.drawing() ? frameCharge(r.came, r.period) : std::uint64_t(r.period));
        released.push_back(&p);
      }
    }
    for (Refresh& r : refreshes_)
      r.came = 0;
    if (!released.empty()) {
      {
        const std::lock_guard lock(mutex_);
        running_ = int(released.size());
      }
      workers_->run(released);
      for (;;) {
        {
          const std::lock_guard lock(mutex_);
          if (running_ == 0) break;
        }
        if (!screen_.wait(kNever, wakeFd_, true)) return;
        std::uint64_t count;
        [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
      }
      for (const Picture* p : released)
        if (p->failure()) std::rethrow_exception(p->failure());
    }
    for (std::size_t k = 0; k < pictures_.size(); ++k)
      screen_.show(k, *pictures_[k]);
    screen_.flush();

    // The next frame of each refresh with a picture drawing falls at its next refresh: asked of
    // the screen, or on the clock from when it began (a refresh that comes while a frame is
    // drawn is made up by the next frame's charge).
    std::int64_t until = kNever;
    for (Refresh& r : refreshes_)
      r.drawingNow = false;
    for (std::size_t k = 0; k < pictures_.size(); ++k) {
      if (pictures_[k]->drawing()) {
        refreshes_[refreshIndex_[k]].drawingNow = true;
      } else {
        until = std::min(until, pictures_[k]->nextTick());
      }
    }
    now = screen_.now();
    for (Refresh& r : refreshes_) {
      const bool starting = !r.drawing;
      r.drawing = r.drawingNow;
      if (!r.drawing) {
        r.told = r.asked = false;
        continue;
      }
      if (!r.asked) {
        // Asked at every frame: a screen that stops telling (its refreshes turned out not to be
        // the display's) has them counted on the clock from then on.
        const bool told = screen_.awaitRefresh(r.id);
        if (!told && (starting || r.told)) r.timer.restart(now, r.period);
        r.told = r.asked = told;
        r.askedAt = now;
      }
      until = std::min(until, r.told ? r.askedAt + kRefreshOverdue : r.timer.next());
    }
    if (!screen_.wait(until, -1, false)) return;
  }
}

}  // namespace stereo
