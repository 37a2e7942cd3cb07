// Pictures shown in X windows, and the wait for X events between frames.
#include "shell/x11/screen.hpp"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "shell/clock.hpp"

namespace stereo {

X11Screen::X11Screen(X11Connection& connection, PictureOptions options)
    : connection_(connection),
      display_(connection.display()),
      clock_(*this, std::move(options)),
      refreshes_(display_) {}

X11Screen::~X11Screen() {
  clock_.setLayout({});
  shown_.clear();
  for (const Output& o : outputs_)
    if (o.gc) XFreeGC(display_, o.gc);
}

void X11Screen::run() {
  // The windows are up: the server has answered.
  connection_.setUp();
  clock_.run();
  // Only a front end's wait ends the clock, and that one never does.
  std::abort();
}

int X11Screen::addOutput(Window window, bool black) {
  XWindowAttributes a;
  XGetWindowAttributes(display_, window, &a);
  Output o;
  o.window = window;
  o.visual = a.visual;
  o.depth = a.depth;
  o.gc = XCreateGC(display_, window, 0, nullptr);
  o.black = black;
  outputs_.push_back(o);
  return int(outputs_.size()) - 1;
}

void X11Screen::setLayout(const std::vector<PicturePlace>& places,
                          const std::vector<X11Refreshes::Monitor>& monitors) {
  refreshes_.set(monitors);
  clock_.setLayout(places);
  // The images of pictures that ended go with them.
  for (auto it = shown_.begin(); it != shown_.end();) {
    bool kept = false;
    for (std::size_t k = 0; k < clock_.size() && !kept; ++k)
      kept = clock_.picture(k).id() == it->first;
    it = kept ? std::next(it) : shown_.erase(it);
  }
  for (std::size_t k = 0; k < clock_.size(); ++k)
    shownOf(clock_.picture(k));
}

X11Screen::Shown& X11Screen::shownOf(Picture& picture) {
  auto [it, made] = shown_.try_emplace(picture.id());
  if (made) {
    const Output& o = outputs_[std::size_t(picture.place().output)];
    it->second.fresh = !o.black;
    // Black, as its part of the window is made at the next flush: a new picture never shows what
    // was there before, and no black image goes to the server for it.
    // The picture's whole rectangle: at a pixel scale above 1 what lies beyond its drawn pixels'
    // blocks (less than a block) stays black.
    const PixelRect& r = picture.place().rect;
    it->second.image =
        std::make_unique<X11Image>(connection_, o.visual, o.depth, r.x1 - r.x0, r.y1 - r.y0);
  }
  return it->second;
}

X11Image& X11Screen::imageOf(std::size_t k) {
  return *shownOf(clock_.picture(k)).image;
}

void X11Screen::repaint(int output, const PixelRect& r) {
  for (std::size_t k = 0; k < clock_.size(); ++k) {
    const PicturePlace& place = clock_.picture(k).place();
    // The server has made the exposed part black already: a picture that has drawn nothing yet
    // needs nothing put (at start, the whole of a large screen would be).
    if (place.output != output || !shownOf(clock_.picture(k)).drawn) continue;
    const PixelRect at = place.rect;
    const PixelRect part{std::max(r.x0, at.x0) - at.x0, std::max(r.y0, at.y0) - at.y0,
                         std::min(r.x1, at.x1) - at.x0, std::min(r.y1, at.y1) - at.y0};
    if (!part.empty()) putNow(k, part);
  }
}

std::int64_t X11Screen::now() const {
  return monotonicNow();
}

void X11Screen::putNow(std::size_t k, const PixelRect& r) {
  Picture& p = clock_.picture(k);
  const Output& o = outputs_[std::size_t(p.place().output)];
  shownOf(p).image->put(o.window, o.gc, r, p.place().rect.x0 + r.x0, p.place().rect.y0 + r.y0);
  XSync(display_, False);
}

void X11Screen::show(std::size_t k, Picture& picture) {
  Shown& s = shownOf(picture);
  FramebufferSurface& surface = picture.surface();
  const int n = picture.scale();
  // Only the blocks that changed are converted, each drawn pixel as an n x n block of the image;
  // each row of blocks goes to the window as one rectangle spanning its changes.
  const PixelRect changed = surface.takeDirtyRuns([&](const PixelRect& run) {
    s.image->convert(surface, run, n);
    s.drawn = true;
    const PixelRect shown{run.x0 * n, run.y0 * n, run.x1 * n, run.y1 * n};
    if (!s.damage.empty() && s.damage.back().y0 == shown.y0) {
      s.damage.back().x1 = shown.x1;
    } else {
      s.damage.push_back(shown);
    }
  });
  afterShow(k, !changed.empty());
}

void X11Screen::flush() {
  bool put = false;
  for (std::size_t k = 0; k < clock_.size(); ++k) {
    Picture& p = clock_.picture(k);
    Shown& s = shownOf(p);
    const Output& o = outputs_[std::size_t(p.place().output)];
    const int x0 = p.place().rect.x0, y0 = p.place().rect.y0;
    if (s.fresh) {
      // The window's background is black.
      s.fresh = false;
      XClearArea(display_, o.window, x0, y0, unsigned(s.image->width()),
                 unsigned(s.image->height()), False);
    }
    for (const PixelRect& r : s.damage)
      s.image->put(o.window, o.gc, r, x0 + r.x0, y0 + r.y0);
    put = put || !s.damage.empty();
    s.damage.clear();
  }
  for (Output& o : outputs_)
    o.black = false;
  // The server reads a shared image after the request: it must be done before the next frame
  // writes into it again.
  if (put) XSync(display_, False);
}

bool X11Screen::wait(std::int64_t until, int wakeFd, bool picturesRunning) {
  for (;;) {
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      handle(event, picturesRunning);
    }
    refreshes_.take([&](int refresh, std::uint64_t vblanks) {
      clock_.refreshed(refresh, vblanks);
      refreshCame_ = true;
    });
    // Looking for word of a refresh reads the connection when none is queued, and the events it
    // reads then wait in the X library's queue, where poll() below does not see them: a key or
    // the window's end would wait for the next tick.
    if (XPending(display_)) continue;
    if (refreshCame_ && !picturesRunning) {
      refreshCame_ = false;
      return true;
    }
    // A picture standing for seconds does not hold up a change that needs the pictures stopped.
    if (betweenWanted_ && !picturesRunning) return true;
    std::int64_t now = monotonicNow();
    const std::int64_t timerDue = nextTimer();
    if (timerDue - now <= 0) {
      timer(now);
      continue;
    }
    if (until - now <= 0) return true;
    const std::int64_t next = std::min(until, timerDue);
    int timeout = -1;
    if (next != FrameClock::kNever) {
      timeout = int(std::clamp<std::int64_t>((next - now + 999'999) / 1'000'000, 1, 1'000'000));
    }
    // poll() passes over a negative descriptor.
    pollfd fds[3] = {{connection_.fd(), POLLIN, 0}, {wakeFd, POLLIN, 0}, {ownFd_, POLLIN, 0}};
    const int n = poll(fds, 3, timeout);
    if (n < 0 && errno != EINTR) return true;
    if (ownFd_ >= 0 && (fds[2].revents & POLLIN)) ownFdReadable();
    if (wakeFd >= 0 && (fds[1].revents & POLLIN)) return true;
    // The connection's end shows here first: XPending above then reports it.
    now = monotonicNow();
  }
}

int X11Screen::refreshOf(const PicturePlace& place) const {
  return refreshes_.refreshOf(place);
}

std::int64_t X11Screen::refreshPeriod(int refresh) const {
  return refreshes_.period(refresh);
}

bool X11Screen::awaitRefresh(int refresh) {
  return refreshes_.await(refresh);
}

void X11Screen::between() {
  betweenWanted_ = false;
  betweenFrames();
}

}  // namespace stereo
