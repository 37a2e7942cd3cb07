// Opening the X connection, its error handlers, and telling Xwayland apart.
#include "shell/x11/connection.hpp"

#include <X11/Xatom.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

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
Display* openCatchingRefusal(std::string& refusal) {
  refusal.clear();
  const int caught = memfd_create("x-refusal", MFD_CLOEXEC);
  const int saved = caught >= 0 ? fcntl(2, F_DUPFD_CLOEXEC, 3) : -1;
  if (saved < 0 || dup2(caught, 2) < 0) {
    if (saved >= 0) close(saved);
    if (caught >= 0) close(caught);
    return XOpenDisplay(nullptr);
  }
  Display* d = XOpenDisplay(nullptr);
  dup2(saved, 2);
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

}  // namespace

std::unique_ptr<X11Connection> X11Connection::open(const char* program) {
  programName = program;
  Display* d = openCatchingRefusal(refusal_);
  if (!d) return nullptr;
  XSetErrorHandler(onError);
  XSetIOErrorHandler(onConnectionLost);
  return std::unique_ptr<X11Connection>(new X11Connection(d));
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
