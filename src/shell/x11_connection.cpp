// Opening the X connection, its error handlers, and telling Xwayland apart.
#include "shell/x11_connection.hpp"

#include <X11/extensions/XShm.h>
#include <unistd.h>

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

}  // namespace

std::unique_ptr<X11Connection> X11Connection::open(const char* program) {
  programName = program;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return nullptr;
  XSetErrorHandler(onError);
  XSetIOErrorHandler(onConnectionLost);
  return std::unique_ptr<X11Connection>(new X11Connection(d));
}

X11Connection::X11Connection(Display* display) : display_(display) {
  int opcode = 0, event = 0, error = 0;
  // Xwayland names itself with an extension of its own.
  xwayland_ = XQueryExtension(display_, "XWAYLAND", &opcode, &event, &error);
  sharedMemory_ = XShmQueryExtension(display_);
}

X11Connection::~X11Connection() {
  XCloseDisplay(display_);
}

int X11Connection::onError(Display*, XErrorEvent*) {
  ++errors_;
  return 0;
}

}  // namespace stereo
