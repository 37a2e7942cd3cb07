// Each monitor's refresh: Present's complete notifications, or the rate of its RandR mode.
#include "shell/x11/refresh.hpp"

#include <X11/Xlib-xcb.h>
#include <X11/extensions/Xrandr.h>
#include <xcb/present.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace stereo {

namespace {

// Vblanks seen before Present's rate is compared with the mode's, and how far apart they may be.
constexpr int kVblanksToCompare = 4;
constexpr double kRateTolerance = 0.1;

}  // namespace

// The point is in root coordinates. The result is in nanoseconds, or 0 when RandR is missing, no
// lit CRTC covers the point or the mode gives no rate; period() turns that 0 into the default.
std::int64_t modePeriodAt(Display* d, int screen, int x, int y) {
  int event = 0, error = 0;
  if (!XRRQueryExtension(d, &event, &error)) return 0;
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(d, RootWindow(d, screen));
  if (!resources) return 0;
  std::int64_t period = 0;
  for (int c = 0; c < resources->ncrtc && period == 0; ++c) {
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(d, resources, resources->crtcs[c]);
    if (!crtc) continue;
    // The right and bottom edges are exclusive, so a point on the border of two adjoining monitors
    // belongs to one of them only. Where CRTCs overlap, the first that yields a period wins.
    const bool here = crtc->mode != None && x >= crtc->x && y >= crtc->y &&
                      x < crtc->x + int(crtc->width) && y < crtc->y + int(crtc->height);
    for (int m = 0; here && m < resources->nmode; ++m) {
      const XRRModeInfo& mode = resources->modes[m];
      if (mode.id != crtc->mode) continue;
      period = modeRefreshPeriod(mode.dotClock, mode.hTotal, mode.vTotal,
                                 (mode.modeFlags & RR_DoubleScan) != 0,
                                 (mode.modeFlags & RR_Interlace) != 0);
    }
    XRRFreeCrtcInfo(crtc);
  }
  XRRFreeScreenResources(resources);
  return period;
}

// A window of ours on the monitor, never shown, whose vblanks Present tells of: the server takes
// the CRTC that shows most of the window, here the monitor's.
struct X11Refreshes::Watch {
  Window window = None;
  xcb_present_event_t selection = 0;
  xcb_special_event_t* events = nullptr;
  // A notification is requested and not yet taken; this holds each watch to one request at a time.
  bool asked = false;
  bool stray = false;  // Present's rate is not the mode's
  int seen = 0;
  std::uint64_t lastMsc = 0, firstMsc = 0, firstUst = 0;
};

X11Refreshes::X11Refreshes(Display* display) : display_(display) {
  xcb_connection_t* c = XGetXCBConnection(display_);
  const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_present_id);
  if (ext && ext->present) {
    // The version is negotiated before other Present requests are made. The reply is allocated by
    // xcb and is the caller's to free.
    xcb_present_query_version_reply_t* v = xcb_present_query_version_reply(
        c, xcb_present_query_version(c, XCB_PRESENT_MAJOR_VERSION, XCB_PRESENT_MINOR_VERSION),
        nullptr);
    present_ = v != nullptr;
    std::free(v);
  }
}

X11Refreshes::~X11Refreshes() {
  drop();
}

void X11Refreshes::drop() {
  xcb_connection_t* c = XGetXCBConnection(display_);
  for (const auto& w : watches_) {
    if (w->events) xcb_unregister_for_special_event(c, w->events);
    if (w->window != None) XDestroyWindow(display_, w->window);
  }
  watches_.clear();
}

void X11Refreshes::set(const std::vector<Monitor>& monitors) {
  drop();
  monitors_ = monitors;
  // Without Present, watches_ stays empty, so await() refuses every index while period() still
  // answers from the modes. With it, watches_[k] belongs to monitors_[k], and that shared index is
  // the refresh number.
  if (!present_) return;
  xcb_connection_t* c = XGetXCBConnection(display_);
  for (const Monitor& m : monitors_) {
    auto w = std::make_unique<Watch>();
    XSetWindowAttributes a{};
    a.override_redirect = True;
    w->window =
        XCreateWindow(display_, m.window, (m.rect.x0 + m.rect.x1) / 2, (m.rect.y0 + m.rect.y1) / 2,
                      1, 1, 0, 0, InputOnly, CopyFromParent, CWOverrideRedirect, &a);
    // Its word comes in a queue of its own, not among the events Xlib hands the front end.
    w->selection = xcb_generate_id(c);
    // The queue is registered before the events are selected, so that none can arrive with nowhere
    // of its own to go.
    w->events = xcb_register_for_special_xge(c, &xcb_present_id, w->selection, nullptr);
    XFlush(display_);
    xcb_present_select_input(c, w->selection, xcb_window_t(w->window),
                             XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
    watches_.push_back(std::move(w));
  }
  xcb_flush(c);
}

// The picture's centre decides, so one that reaches over an edge still gets a single refresh. The
// -1 for no match is accepted by period() and await().
int X11Refreshes::refreshOf(const PicturePlace& place) const {
  const int x = (place.rect.x0 + place.rect.x1) / 2, y = (place.rect.y0 + place.rect.y1) / 2;
  for (std::size_t k = 0; k < monitors_.size(); ++k) {
    const Monitor& m = monitors_[k];
    if (m.output == place.output && x >= m.rect.x0 && x < m.rect.x1 && y >= m.rect.y0 &&
        y < m.rect.y1)
      return int(k);
  }
  return -1;
}

std::int64_t X11Refreshes::period(int refresh) const {
  if (refresh < 0 || std::size_t(refresh) >= monitors_.size()) return kDefaultRefreshPeriod;
  const std::int64_t p = monitors_[std::size_t(refresh)].modePeriod;
  return p > 0 ? p : kDefaultRefreshPeriod;
}

// True means that a later take() will report a vblank, also when an earlier request is still
// pending. False means none was asked for.
bool X11Refreshes::await(int refresh) {
  if (refresh < 0 || std::size_t(refresh) >= watches_.size()) return false;
  Watch& w = *watches_[std::size_t(refresh)];
  if (w.stray) return false;
  if (!w.asked) {
    xcb_connection_t* c = XGetXCBConnection(display_);
    // The first vblank after the one now.
    xcb_present_notify_msc(c, xcb_window_t(w.window), 0, 0, 1, 0);
    xcb_flush(c);
    w.asked = true;
  }
  return true;
}

// Drains what has already arrived, without blocking. The callback must not call set(), which would
// destroy the watch still in use here.
void X11Refreshes::take(const std::function<void(int, std::uint64_t)>& told) {
  xcb_connection_t* c = XGetXCBConnection(display_);
  for (std::size_t k = 0; k < watches_.size(); ++k) {
    Watch& w = *watches_[k];
    while (xcb_generic_event_t* e = xcb_poll_for_special_event(c, w.events)) {
      const auto* n = reinterpret_cast<const xcb_present_complete_notify_event_t*>(e);
      if (n->event_type == XCB_PRESENT_EVENT_COMPLETE_NOTIFY &&
          n->kind == XCB_PRESENT_COMPLETE_KIND_NOTIFY_MSC && w.asked) {
        // Cleared before the callback runs, so that it can call await() for the next vblank.
        w.asked = false;
        // Vblanks since the last notification: from count 100 to 103 gives 3. The first one, or a
        // counter that did not advance, counts as 1, which also keeps the unsigned subtraction
        // from wrapping.
        const std::uint64_t vblanks = w.seen == 0 || n->msc <= w.lastMsc ? 1 : n->msc - w.lastMsc;
        if (w.seen++ == 0) {
          w.firstMsc = n->msc;
          w.firstUst = n->ust;
        }
        w.lastMsc = n->msc;
        const std::int64_t mode = monitors_[k].modePeriod;
        // Five notifications span at least four intervals. The comparison is made once per watch,
        // and an advancing counter rules out division by zero.
        if (w.seen == kVblanksToCompare + 1 && mode > 0 && n->msc > w.firstMsc) {
          // Present's time is in microseconds, the mode's period in nanoseconds. For example,
          // 66,668 µs over 4 vblanks gives 16,667,000 ns, well within a tenth of a 16,666,667 ns
          // mode; 1,000,000 µs per vblank would mark the watch stray, and await() then refuses it
          // until set() makes new watches.
          const double measured =
              double(n->ust - w.firstUst) * 1000.0 / double(n->msc - w.firstMsc);
          w.stray = measured < double(mode) * (1 - kRateTolerance) ||
                    measured > double(mode) * (1 + kRateTolerance);
        }
        told(int(k), vblanks);
      }
      std::free(e);
    }
  }
}

}  // namespace stereo
