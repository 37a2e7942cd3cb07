/* Preloaded into the module by a test: while the file SLOW_LOOK_FILE exists, every look for word
 * of a refresh (xcb_poll_for_special_event) is held up for 300 ms before it looks, and the time it
 * ends, in microseconds since the epoch, is appended to SLOW_LOOK_LOG. A look reads the
 * connection when no such word is queued, so an event that comes meanwhile is read by it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

__attribute__((visibility("default"))) xcb_generic_event_t* xcb_poll_for_special_event(
    xcb_connection_t* c, xcb_special_event_t* se) {
  static xcb_generic_event_t* (*real)(xcb_connection_t*, xcb_special_event_t*);
  if (!real)
    real = (xcb_generic_event_t * (*)(xcb_connection_t*, xcb_special_event_t*))
        dlsym(RTLD_NEXT, "xcb_poll_for_special_event");
  const char* flag = getenv("SLOW_LOOK_FILE");
  const char* log = getenv("SLOW_LOOK_LOG");
  if (!flag || !log || access(flag, F_OK) != 0) return real(c, se);
  const struct timespec hold = {0, 300 * 1000000L};
  nanosleep(&hold, NULL);
  xcb_generic_event_t* e = real(c, se);
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  FILE* f = fopen(log, "a");
  if (f) {
    fprintf(f, "%lld\n", (long long)now.tv_sec * 1000000 + now.tv_nsec / 1000);
    fclose(f);
  }
  return e;
}
