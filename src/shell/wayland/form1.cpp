// Form1 on Wayland over the saver's own session: its pictures, its wait and its exit rules.
#include "shell/wayland/form1.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "shell/clock.hpp"
#include "shell/pointer.hpp"
#include "shell/quick_exit.hpp"
#include "shell/surface/present.hpp"

namespace stereo::wayland {

namespace {

// How long a new canvas is shown whole at every commit.
constexpr std::int64_t kWholeFor = 3'000'000'000;

// The compositor gave the output's surface more than the output.
bool spansMore(const WaylandOutputInfo& o) {
  return o.logicalWidth > 0 &&
         (o.surfaceWidth > o.logicalWidth + 1 || o.surfaceHeight > o.logicalHeight + 1);
}

}  // namespace

std::unique_ptr<Form1> Form1::open(const Form1Options& options, std::string& reason) {
  std::unique_ptr<Form1> form(new Form1(options));
  form->session_ = WaylandSession::open(
      *form, reason, options.wallpaper ? WaylandRole::wallpaper : WaylandRole::saver);
  if (!form->session_) return nullptr;
  form->layOut();
  return form;
}

Form1::Form1(const Form1Options& options)
    : clock_(*this, options.pictures), layout_(options.layout), wallpaper_(options.wallpaper) {}

Form1::~Form1() {
  clock_.setLayout({});
}

void Form1::run() {
  clock_.run();
  // Only the wait ends the clock, and this one never does.
  std::abort();
}

int Form1::indexOf(std::uint32_t id) const {
  const std::vector<WaylandOutputInfo>& outputs = session_->outputs();
  for (std::size_t k = 0; k < outputs.size(); ++k)
    if (outputs[k].id == id) return int(k);
  return -1;
}

void Form1::layOut() {
  laidOut_ = session_->layout();
  layoutStale_ = false;
  // Each output is a space of its own: its pictures are laid out for it alone (two outputs of
  // one size are not clones of each other). Where the compositor gives a surface more than its
  // output (cage sizes every toplevel to the whole desktop and stacks them), the first such
  // surface shows every output, a picture for each output's part of it, and the others go.
  const std::vector<WaylandOutputInfo>& outputs = session_->outputs();
  const int spanning = spanningOutput();
  std::vector<PicturePlace> places;
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    const WaylandOutputInfo& o = outputs[k];
    const bool spans = spansMore(o);
    session_->setHidden(k, spans && int(k) != spanning);
    if (spans && int(k) != spanning) continue;
    std::vector<Monitor> parts{{o.name, 0, 0, o.width, o.height, o.widthMm, o.heightMm, o.scale}};
    if (int(k) == spanning) parts = partsOf(o);
    for (const PictureRect& p : layoutPictures(parts, layout_))
      places.push_back({int(o.id), PixelRect{p.x, p.y, p.x + p.width, p.y + p.height}, p.scale});
  }
  clock_.setLayout(places);
  // An output that is new, or new in size, has a new canvas: it is shown whole for a second.
  // (sway 1.7 can miss damage on an output it has only just made, and leave it unpainted.)
  std::vector<Shown> shown;
  const std::int64_t now = monotonicNow();
  for (const WaylandOutputInfo& o : session_->outputs()) {
    Shown s{o.id, o.width, o.height, now + kWholeFor};
    for (const Shown& old : shown_)
      if (old.id == o.id && old.width == o.width && old.height == o.height)
        s.wholeUntil = old.wholeUntil;
    shown.push_back(s);
  }
  shown_ = std::move(shown);
  damaged_.assign(session_->outputs().size(), false);
  held_.assign(session_->outputs().size(), false);
  bands_.resize(session_->outputs().size());
  for (std::size_t k = 0; k < bands_.size(); ++k)
    bands_[k].reset(session_->outputs()[k].width, session_->outputs()[k].height);
}

int Form1::spanningOutput() const {
  const std::vector<WaylandOutputInfo>& outputs = session_->outputs();
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    if (spansMore(outputs[k])) return int(k);
  }
  return -1;
}

std::vector<Monitor> Form1::partsOf(const WaylandOutputInfo& surface) const {
  // The surface's top-left corner is the desktop's: every output with a place there is a part of
  // it, in the surface's buffer pixels.
  const std::vector<WaylandOutputInfo>& outputs = session_->outputs();
  int left = 0, top = 0;
  bool first = true;
  for (const WaylandOutputInfo& o : outputs) {
    if (o.logicalWidth <= 0) continue;
    left = first ? o.logicalX : std::min(left, o.logicalX);
    top = first ? o.logicalY : std::min(top, o.logicalY);
    first = false;
  }
  const double s = surface.scale;
  std::vector<Monitor> parts;
  for (const WaylandOutputInfo& o : outputs) {
    if (o.logicalWidth <= 0) continue;
    const int x0 = std::clamp(int(std::lround((o.logicalX - left) * s)), 0, surface.width);
    const int y0 = std::clamp(int(std::lround((o.logicalY - top) * s)), 0, surface.height);
    const int x1 =
        std::clamp(int(std::lround((o.logicalX - left + o.logicalWidth) * s)), 0, surface.width);
    const int y1 =
        std::clamp(int(std::lround((o.logicalY - top + o.logicalHeight) * s)), 0, surface.height);
    if (x1 > x0 && y1 > y0)
      parts.push_back({o.name, x0, y0, x1 - x0, y1 - y0, o.widthMm, o.heightMm, o.scale});
  }
  return parts;
}

std::int64_t Form1::now() const {
  return monotonicNow();
}

void Form1::show(std::size_t, Picture& picture) {
  const int k = indexOf(std::uint32_t(picture.place().output));
  if (k < 0) return;
  // While the compositor has not shown the last commit, the changes stay in the surface's
  // blocks for a later frame.
  const WaylandCanvas* canvas = session_->canvas(std::size_t(k));
  if (!canvas) {
    held_[std::size_t(k)] = true;
    return;
  }
  FramebufferSurface& surface = picture.surface();
  const int x0 = picture.place().rect.x0, y0 = picture.place().rect.y0, n = picture.scale();
  auto* origin = reinterpret_cast<std::uint8_t*>(canvas->pixels) +
                 std::size_t(y0) * std::size_t(canvas->pitch) + std::size_t(x0) * 4;
  DamageBands& bands = bands_[std::size_t(k)];
  surface.takeDirtyRuns([&](const PixelRect& run) {
    // Each drawn pixel is an n x n block of the canvas.
    convertRectScaled(surface, run, origin, canvas->pitch, lut_, n);
    bands.add(PixelRect{x0 + run.x0 * n, y0 + run.y0 * n, x0 + run.x1 * n, y0 + run.y1 * n});
    damaged_[std::size_t(k)] = true;
  });
}

bool Form1::renewing() {
  const std::int64_t now = monotonicNow();
  for (std::size_t k = 0; k < shown_.size() && k < session_->outputs().size(); ++k)
    if (now < shown_[k].wholeUntil && session_->canvas(k)) return true;
  return false;
}

void Form1::flush() {
  const std::int64_t now = monotonicNow();
  for (std::size_t k = 0; k < damaged_.size(); ++k) {
    // A new canvas is shown whole at every frame for a while, changed or not.
    if (k < shown_.size() && now < shown_[k].wholeUntil) {
      if (const WaylandCanvas* c = session_->canvas(k)) {
        bands_[k].add(PixelRect{0, 0, c->width, c->height});
        damaged_[k] = true;
      }
    }
  }
  commitDamaged();
}

void Form1::commitDamaged() {
  for (std::size_t k = 0; k < damaged_.size(); ++k) {
    if (!damaged_[k]) continue;
    // A compositor that is not reading (stopped, or busy) holds up the commits, not the saver:
    // what changed stays in the canvas and its bands until the socket takes more.
    if (session_->wantsWrite() && (!session_->flush() || session_->wantsWrite())) break;
    damaged_[k] = false;
    bands_[k].take(kDamageLimit, [&](const PixelRect& r) {
      session_->damage(k, r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
    });
    session_->commit(k);
    if (!session_->flush()) lost();
  }
}

bool Form1::wait(std::int64_t until, int wakeFd, bool picturesRunning) {
  picturesRunning_ = picturesRunning;
  for (;;) {
    if (!session_->dispatch() || !session_->flush()) lost();
    // Commits held up by a full socket go as soon as it takes them.
    if (!session_->wantsWrite() &&
        std::find(damaged_.begin(), damaged_.end(), true) != damaged_.end())
      commitDamaged();
    if (session_->layout() != laidOut_) layoutStale_ = true;
    // A changed output does not wait for a picture that stands for seconds, nor do changes that
    // a canvas still shown could not take: once it can, the clock shows them.
    if (!picturesRunning && (layoutStale_ || heldCanGo() || renewing())) return true;
    const std::int64_t now = monotonicNow();
    if (until - now <= 0) return true;
    int timeout = -1;
    if (until != FrameClock::kNever) {
      timeout = int(std::clamp<std::int64_t>((until - now + 999'999) / 1'000'000, 1, 1'000'000));
    }
    pollfd fds[2] = {{session_->fd(), short(POLLIN | (session_->wantsWrite() ? POLLOUT : 0)), 0},
                     {wakeFd, POLLIN, 0}};
    const int n = poll(fds, wakeFd >= 0 ? 2 : 1, timeout);
    if (n < 0 && errno != EINTR) lost();
    if (wakeFd >= 0 && (fds[1].revents & POLLIN)) {
      if (!session_->dispatch()) lost();
      return true;
    }
  }
}

bool Form1::heldCanGo() {
  bool any = false;
  for (std::size_t k = 0; k < held_.size() && k < session_->outputs().size(); ++k) {
    if (held_[k] && session_->canvas(k)) {
      held_[k] = false;
      any = true;
    }
  }
  return any;
}

void Form1::between() {
  handleWaiting();
  if (layoutStale_ || session_->layout() != laidOut_) layOut();
}

void Form1::pointerEntered(std::size_t output, double x, double y) {
  report({session_->outputs()[output].id, x, y, true});
}

void Form1::pointerMoved(std::size_t output, double x, double y) {
  report({session_->outputs()[output].id, x, y, false});
}

void Form1::report(const Motion& m) {
  // Handled in the order they came, with every picture stopped.
  waiting_.push_back(m);
  if (!picturesRunning_) handleWaiting();
}

void Form1::handleWaiting() {
  for (const Motion& m : waiting_)
    mouseMove(m);
  waiting_.clear();
}

void Form1::mouseMove(const Motion& m) {
  // Outputs have no common coordinates: the first report on another output is a first report,
  // which only records where the pointer is. So is one that comes onto the same output again:
  // the compositor moved the pointer itself, as when the output's new mode shrinks it past the
  // pointer (sway sends that move as the pointer entering the surface made anew).
  if (m.entered) pointer_.mouseSeen = 0;
  ScaleMode unit = pointer_.lastMouseUnit;
  int scale = pointer_.lastMouseScale;
  const int k = clock_.pictureAt(int(m.output), int(m.x), int(m.y));
  if (k >= 0) {
    unit = clock_.picture(std::size_t(k)).unit();
    scale = clock_.picture(std::size_t(k)).scale();
  }
  if (pixelMoveEnds(pointer_, m.x, m.y, unit, Picture::kTwipsPerPixel, scale)) endProgram();
}

void Form1::endProgram() {
  quickExit(0);
}

void Form1::lost() {
  if (wallpaper_ && session_->compositorGone()) _exit(0);
  std::fprintf(stderr, "stereosaver: %s\n", session_->error().c_str());
  _exit(1);
}

}  // namespace stereo::wayland
