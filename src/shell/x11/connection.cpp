// Opening the X connection, its error handlers, and telling Xwayland apart.
#include "shell/x11/connection.hpp"

#include <X11/Xatom.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/printable.hpp"
#include "shell/resource_limits.hpp"

namespace stereo {

namespace {

const char* programName = "stereosaver";

// The X library calls this once the connection is gone and would then exit with status 1
// itself, after a message of its own; one line of ours, and the same status whichever way it
// went.
int onConnectionLost(Display*) {
  std::fprintf(stderr, "%s: lost the connection to the X server\n", programName);
  _exit(1);
}

// The X library writes a server's reason for refusing the connection straight to descriptor 2,
// raw (line breaks, escape codes and all) and before any word of ours. Caught here instead, for
// the program to quote once in its own line; anything else said there goes on to stderr.
// Where the setup's deadline writes its line: standard error, or while the X library's own words
// are being caught, the descriptor standard error was moved to.
int lateFd = STDERR_FILENO;

Display* openCatchingRefusal(std::string& refusal) {
  refusal.clear();
  const int caught = memfd_create("x-refusal", MFD_CLOEXEC);
  const int saved = caught >= 0 ? fcntl(2, F_DUPFD_CLOEXEC, 3) : -1;
  if (saved < 0 || dup2(caught, 2) < 0) {
    if (saved >= 0) close(saved);
    if (caught >= 0) close(caught);
    return XOpenDisplay(nullptr);
  }
  lateFd = saved;
  Display* d = XOpenDisplay(nullptr);
  dup2(saved, 2);
  lateFd = STDERR_FILENO;
  close(saved);
  char text[4096];
  const ssize_t n = pread(caught, text, sizeof text, 0);
  close(caught);
  std::string said(text, std::size_t(n > 0 ? n : 0));
  if (d) {
    if (!said.empty()) (void)!write(2, said.data(), said.size());
  } else {
    while (!said.empty() && std::isspace(static_cast<unsigned char>(said.back())))
      said.pop_back();
    refusal = said;
  }
  return d;
}

// The line the setup's deadline writes, made before the deadline is set: all its signal handler
// may do is write it.
char lateLine[512];
std::size_t lateLength = 0;
struct sigaction beforeDeadline {};

void onLate(int) {
  [[maybe_unused]] const ssize_t n = write(lateFd, lateLine, lateLength);
  _exit(1);
}

// The X library blocks until the server answers (XOpenDisplay for the whole greeting, every
// request with a reply after it) and has no time limit. A timer's signal ends the wait, wherever
// it is, touching none of the library's state (nor the allocator's): its handler writes a line
// made beforehand and ends the program. There is nothing to fall back to after X11.
void setDeadline(std::string line) {
  if (line.size() > sizeof lateLine) line.replace(sizeof lateLine - 4, std::string::npos, "...\n");
  lateLength = line.size();
  std::memcpy(lateLine, line.data(), lateLength);
  struct sigaction late {};
  late.sa_handler = onLate;
  sigemptyset(&late.sa_mask);
  sigaction(SIGALRM, &late, &beforeDeadline);
  alarm(X11Connection::kSetupSeconds);
}

void clearDeadline() {
  alarm(0);
  sigaction(SIGALRM, &beforeDeadline, nullptr);
}

// Where DISPLAY ends in a screen number (":0.1", "host:0.-1", "/path/X0.2"): the text before its
// dot and the number's text; false where it names none.
bool splitScreen(const std::string& name, std::string& display, std::string& screen) {
  const std::size_t dot = name.rfind('.'), colon = name.rfind(':');
  if (dot == std::string::npos || ((colon == std::string::npos || dot < colon) && name[0] != '/'))
    return false;
  screen = name.substr(dot + 1);
  const std::size_t digits = screen.size() > 1 && screen[0] == '-' ? 1 : 0;
  if (screen.size() == digits ||
      screen.find_first_not_of("0123456789", digits) != std::string::npos) {
    return false;
  }
  display = name.substr(0, dot);
  return true;
}

// The X library takes any number as the screen, also one its server does not have: a negative
// one (or one past 2^31, which it wraps to one) makes every use of the default screen read
// outside its list of screens. A number past the last screen only fails to open, as a display
// that is not there would. Either is told as what it is.
std::string noSuchScreen(const std::string& name, int screens) {
  std::string display, screen;
  if (!splitScreen(name, display, screen)) return "";
  return "the X display " + printable(display) + " has no screen " + printable(screen, 20) +
         (screens == 1 ? ", only screen 0" : ", only screens 0 to " + std::to_string(screens - 1));
}

// Whether the screen the X library took is the one DISPLAY names: a number it wrapped round
// (4294967296 to 0) is not.
bool screenAsNamed(const std::string& name, int taken) {
  std::string display, screen;
  if (!splitScreen(name, display, screen)) return taken == 0;
  long long number = 0;
  const auto [end, error] = std::from_chars(screen.data(), screen.data() + screen.size(), number);
  return error == std::errc() && end == screen.data() + screen.size() && number == taken;
}

// The screens of the display DISPLAY names, its screen number left out; 0 where that cannot be
// opened either.
int screensWithoutScreenNumber(const std::string& name) {
  std::string display, screen;
  if (!splitScreen(name, display, screen)) return 0;
  Display* d = XOpenDisplay(display.c_str());
  if (!d) return 0;
  const int screens = ScreenCount(d);
  XCloseDisplay(d);
  return screens;
}

}  // namespace

std::unique_ptr<X11Connection> X11Connection::open(
    const char* program, std::string& reason,
    const std::function<std::string(const std::string&)>& failureLine) {
  programName = program;
  const char* variable = std::getenv("DISPLAY");
  const std::string name = variable ? variable : "";
  setDeadline(failureLine("the X server of DISPLAY " + printable(name, 200) +
                          " did not answer within " + std::to_string(kSetupSeconds) + " s"));
  errno = 0;
  Display* d = openCatchingRefusal(refusal_);
  if (!d) {
    const int error = errno;
    if (error == EMFILE || error == ENFILE) {
      // Not the display's fault: no descriptor for its socket.
      clearDeadline();
      const std::string limits = limitsBehind(error);
      reason = "cannot open X display " + printable(name) + ": " + std::strerror(error) +
               (limits.empty() ? "" : "; limit: " + limits);
      return nullptr;
    }
    const int screens = screensWithoutScreenNumber(name);
    clearDeadline();
    reason = screens > 0 ? noSuchScreen(name, screens) : "";
    if (reason.empty()) reason = "cannot open X display " + printable(name);
    if (!refusal_.empty()) reason += ": the server refused: " + printable(refusal_, 300);
    return nullptr;
  }
  if (DefaultScreen(d) < 0 || DefaultScreen(d) >= ScreenCount(d) ||
      !screenAsNamed(name, DefaultScreen(d))) {
    reason = noSuchScreen(name, ScreenCount(d));
    if (reason.empty()) reason = "the X display " + printable(name) + " has no such screen";
    XCloseDisplay(d);
    clearDeadline();
    return nullptr;
  }
  XSetErrorHandler(onError);
  XSetIOErrorHandler(onConnectionLost);
  return std::unique_ptr<X11Connection>(new X11Connection(d));
}

void X11Connection::setUp() {
  clearDeadline();
}

X11Connection::X11Connection(Display* display) : display_(display) {
  protocols_[0] = XInternAtom(display_, "WM_DELETE_WINDOW", False);
  protocols_[1] = XInternAtom(display_, "_NET_WM_PING", False);
  int opcode = 0, event = 0, error = 0;
  // Xwayland names itself with an extension of its own (since Xwayland 23), and before that only
  // in the names of its outputs.
  xwayland_ = XQueryExtension(display_, "XWAYLAND", &opcode, &event, &error) || xwaylandOutputs();
  sharedMemory_ = XShmQueryExtension(display_);
}

void X11Connection::takeProtocols(Window window) {
  XSetWMProtocols(display_, window, protocols_, 2);
  const long pid = long(getpid());
  XChangeProperty(display_, window, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&pid), 1);
}

bool X11Connection::isCloseRequest(const XEvent& event) const {
  return event.type == ClientMessage && event.xclient.format == 32 &&
         Atom(event.xclient.data.l[0]) == protocols_[0];
}

bool X11Connection::answeredPing(const XEvent& event) {
  if (event.type != ClientMessage || event.xclient.format != 32 ||
      Atom(event.xclient.data.l[0]) != protocols_[1]) {
    return false;
  }
  XClientMessageEvent pong = event.xclient;
  pong.window = DefaultRootWindow(display_);
  XSendEvent(display_, pong.window, False, SubstructureNotifyMask | SubstructureRedirectMask,
             reinterpret_cast<XEvent*>(&pong));
  XFlush(display_);
  return true;
}

bool X11Connection::xwaylandOutputs() const {
  int event = 0, error = 0;
  if (!XRRQueryExtension(display_, &event, &error)) return false;
  XRRScreenResources* r = XRRGetScreenResourcesCurrent(display_, DefaultRootWindow(display_));
  if (!r) return false;
  bool found = false;
  for (int k = 0; k < r->noutput && !found; ++k) {
    if (XRROutputInfo* o = XRRGetOutputInfo(display_, r, r->outputs[k])) {
      found = std::strncmp(o->name, "XWAYLAND", 8) == 0;
      XRRFreeOutputInfo(o);
    }
  }
  XRRFreeScreenResources(r);
  return found;
}

X11Connection::~X11Connection() {
  XCloseDisplay(display_);
}

int X11Connection::onError(Display*, XErrorEvent* error) {
  if (watched_ != 0 && error->resourceid == watched_ &&
      (error->error_code == BadWindow || error->error_code == BadDrawable)) {
    _exit(0);
  }
  ++errors_;
  return 0;
}

}  // namespace stereo
