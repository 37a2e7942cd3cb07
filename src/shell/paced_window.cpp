// The paced tick loop of the SDL front ends.
#include "shell/paced_window.hpp"

#include <SDL_syswm.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "engine/tick.hpp"
#include "shell/sdl_common.hpp"

namespace stereo {

PacedWindow::PacedWindow(std::vector<int> scenes)
    : state_(std::make_unique<SaverState>()), scenes_(std::move(scenes)) {}

PacedWindow::~PacedWindow() {
  if (watching_) SDL_DelEventWatch(watchEvent, this);
}

int PacedWindow::watchEvent(void* self, SDL_Event* event) {
  auto* w = static_cast<PacedWindow*>(self);
  if (!w->ending_.load(std::memory_order_relaxed) && w->endsProgram(*event)) {
    w->endingEvent_ = *event;
    if (event->type == SDL_SYSWMEVENT) {
      *w->endingMessage_ = *event->syswm.msg;
      w->endingEvent_.syswm.msg = w->endingMessage_.get();
    }
    w->ending_.store(true, std::memory_order_release);
  }
  return 1;
}

bool PacedWindow::resizeSurface(int w, int h) {
  if (surface_ && surface_->width() == w && surface_->height() == h) return false;
  auto next = std::make_unique<FramebufferSurface>(w, h, kTwipsPerPixel);
  // The unit and the pen carry from tick to tick, whatever the size.
  if (surface_) {
    next->setScaleMode(surface_->scaleMode());
    next->setPenWidth(surface_->penWidth());
  }
  next->setBackgroundColor(rgb(0, 0, 0));
  next->setCosts(kOperationCosts);
  surface_ = std::move(next);
  updates_.reserve(std::size_t(h / FramebufferSurface::kBlock + 1));
  return true;
}

void PacedWindow::startTicking() {
  // From here on the front end is whole, so endsProgram may be asked about any event.
  if (!watching_) {
    endingMessage_ = std::make_unique<SDL_SysWMmsg>();
    SDL_AddEventWatch(watchEvent, this);
    watching_ = true;
  }
  pacer_.restart(surface_->charged(), monotonicNow());
  surface_->setChargeLimit(pacer_.limit(), onFrameBoundary, this);
  // Timer1's first period.
  nextTick_ = monotonicNow() + 10'000'000;
}

void PacedWindow::rearmTimer(int milliseconds) {
  nextTick_ = monotonicNow() + std::int64_t(milliseconds) * 1'000'000;
}

std::uint32_t PacedWindow::randomSeed() {
  const auto t = std::uint64_t(std::chrono::system_clock::now().time_since_epoch().count());
  return std::uint32_t(t ^ (t >> 32));
}

void PacedWindow::run() {
  for (;;) {
    if (tickSoon_) {
      tickSoon_ = false;
      rearmTimer(10);
    }
    const std::int64_t now = monotonicNow();
    if (nextTick_ - now <= 0) {
      runTickNow();
      continue;
    }
    const std::int64_t refresh = nextRefresh();
    if (refresh - now <= 0) {
      present();
      continue;
    }
    // Blocked until an event or the next expiry: nothing runs while a finished picture stands.
    const std::int64_t until = std::min(nextTick_, refresh);
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, waitMillis(until - now))) {
      handle(event);
      handlePendingEvents();
    }
  }
}

void PacedWindow::runTickNow() {
  beforeTick();
  pacer_.restart(surface_->charged(), monotonicNow());
  surface_->setChargeLimit(pacer_.limit(), onFrameBoundary, this);
  // The listed scene replaces the number the tick draws, so its field is the one drawn for it.
  int scene = 0;
  if (!scenes_.empty()) {
    scene = scenes_[nextScene_];
    nextScene_ = (nextScene_ + 1) % scenes_.size();
  }
  // An expiry that falls due while the tick runs is deferred to the loop above: ticks never nest.
  runTick(*state_, *surface_, *this, scene);
  present();
}

void PacedWindow::frameBoundary() {
  present();
  const std::int64_t due = pacer_.boundary(surface_->charged(), monotonicNow());
  surface_->setChargeLimit(pacer_.limit(), onFrameBoundary, this);
  if (inYield_) {
    handlePendingEvents();
    waitHandlingEvents(due);
  } else {
    // Inside a surface operation: shown and paced. An exit is taken at once (a key must not wait
    // out a scene's second without yields); other input waits for the next yield. The wait
    // ends early when input arrives (left queued), so that yield handles it without delay; in a
    // long stretch without yields, input already waiting must not cut every later wait short.
    if (eventsDue_) {
      sleepUntil(due);
    } else {
      waitForInput(due);
      eventsDue_ = true;
    }
    handleEndingEvents();
  }
}

void PacedWindow::handleEndingEvents() {
  // Pumping hands every new event to watchEvent; nothing in the queue is looked at or copied, so
  // a flood of pointer moves costs no memory here however long the stretch without yields lasts.
  SDL_PumpEvents();
  if (ending_.load(std::memory_order_acquire)) handle(endingEvent_);
}

void PacedWindow::waitHandlingEvents(std::int64_t until) {
  for (;;) {
    const std::int64_t left = until - monotonicNow();
    if (left <= 0) return;
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, waitMillis(left))) handle(event);
  }
}

void PacedWindow::waitForInput(std::int64_t until) {
  for (;;) {
    const std::int64_t left = until - monotonicNow();
    if (left <= 0) return;
    // With no event to fill in, SDL only waits and leaves what arrived in its queue.
    if (SDL_WaitEventTimeout(nullptr, waitMillis(left))) return;
  }
}

void PacedWindow::handlePendingEvents() {
  SDL_Event event;
  while (SDL_PollEvent(&event))
    handle(event);
}

}  // namespace stereo
