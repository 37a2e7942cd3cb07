/* xpower: real pointer input for an Xorg server (through its inputtest input driver, unlike XTest
   input, which the server does not count as waking the monitor), and the monitor's DPMS level
   and the server's screen saver as they change. Reads steps from stdin, one a line:
     move            a pointer move of one pixel (back and forth), counted as real input
     wait SECONDS    print every change of level or saver state meanwhile, every 20 ms
     mark TEXT       print TEXT
   Every line printed starts with the seconds since the last move. The inputtest device takes
   one connection in the server's life: one xpower per server. */
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>
#include <X11/extensions/scrnsaver.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>
#include <xorg/xf86-input-inputtest-protocol.h>

static double now(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

static int device = -1;

static int sendAll(const void* p, size_t n) {
  return write(device, p, n) == (ssize_t)n ? 0 : -1;
}

static int connectDevice(const char* path) {
  device = socket(AF_UNIX, SOCK_STREAM, 0);
  struct sockaddr_un a = {.sun_family = AF_UNIX};
  strncpy(a.sun_path, path, sizeof a.sun_path - 1);
  if (connect(device, (struct sockaddr*)&a, sizeof a) != 0) return -1;
  xf86ITEventClientVersion v = {{sizeof v, XF86IT_EVENT_CLIENT_VERSION}, 1, 1};
  xf86ITResponseServerVersion r;
  if (sendAll(&v, sizeof v) || read(device, &r, sizeof r) != sizeof r) return -1;
  return 0;
}

/* One pixel right, the next time one pixel left: the pointer stays where it was. */
static int move(void) {
  static double dx = 1;
  xf86ITEventMotion m;
  memset(&m, 0, sizeof m);
  m.header.length = sizeof m;
  m.header.type = XF86IT_EVENT_MOTION;
  m.valuators.mask[0] = 3;
  m.valuators.valuators[0] = dx;
  dx = -dx;
  xf86ITEventWaitForSync s = {{sizeof s, XF86IT_EVENT_WAIT_FOR_SYNC}};
  xf86ITResponseSyncFinished f;
  if (sendAll(&m, sizeof m) || sendAll(&s, sizeof s) || read(device, &f, sizeof f) != sizeof f)
    return -1;
  return 0;
}

int main(int argc, char** argv) {
  Display* d = XOpenDisplay(NULL);
  int events = 0, errors = 0;
  if (argc != 2 || !d) {
    fprintf(stderr, "usage: xpower SOCKET < STEPS (on the display in DISPLAY)\n");
    return 2;
  }
  if (!DPMSQueryExtension(d, &events, &errors) || !DPMSCapable(d) ||
      !XScreenSaverQueryExtension(d, &events, &errors)) {
    fprintf(stderr, "xpower: the server lacks DPMS or MIT-SCREEN-SAVER\n");
    return 2;
  }
  if (connectDevice(argv[1])) {
    fprintf(stderr, "xpower: no inputtest device at %s\n", argv[1]);
    return 2;
  }
  XScreenSaverInfo* info = XScreenSaverAllocInfo();
  double since = now();
  int level = -1, saver = -1;
  char line[256];
  while (fgets(line, sizeof line, stdin)) {
    char step[64] = "";
    double seconds = 0;
    if (sscanf(line, "%63s %lf", step, &seconds) < 1) continue;
    if (strcmp(step, "move") == 0) {
      if (move()) {
        fprintf(stderr, "xpower: the inputtest device went away\n");
        return 1;
      }
      since = now();
      printf("0.00 move\n");
    } else if (strcmp(step, "mark") == 0) {
      printf("%.2f %s", now() - since, line);
    } else if (strcmp(step, "wait") == 0) {
      for (const double end = now() + seconds; now() < end; usleep(20000)) {
        CARD16 l = 0;
        BOOL enabled = False;
        DPMSInfo(d, &l, &enabled);
        XScreenSaverQueryInfo(d, DefaultRootWindow(d), info);
        if (l != level) printf("%.2f level %d\n", now() - since, l);
        if (info->state != saver)
          printf("%.2f saver %s\n", now() - since, info->state == ScreenSaverOn ? "on" : "off");
        level = l;
        saver = info->state;
        fflush(stdout);
      }
    } else {
      fprintf(stderr, "xpower: unknown step %s", line);
      return 2;
    }
    fflush(stdout);
  }
  return 0;
}
