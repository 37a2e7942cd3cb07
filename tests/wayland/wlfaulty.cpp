// wlfaulty: a compositor that offers the globals the session needs, no outputs, and then reports
// a protocol error on the client's xdg_wm_base: how the session tells of a protocol error.
//   wlfaulty SOCKET-NAME MILLISECONDS
#include <wayland-server.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" {
extern const struct wl_interface xdg_wm_base_interface;
}

namespace {

wl_resource* wmBase = nullptr;

void bindCompositor(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
  // No requests come: the session makes surfaces only for outputs, and there are none.
  wl_resource_create(client, &wl_compositor_interface, int(version), id);
}

void bindWmBase(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
  wmBase = wl_resource_create(client, &xdg_wm_base_interface, int(version), id);
}

int postError(void*) {
  // xdg_wm_base error 0 is "role": what a compositor says of a surface given two roles.
  if (wmBase) wl_resource_post_error(wmBase, 0, "the test's protocol error");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: wlfaulty SOCKET-NAME MILLISECONDS\n", stderr);
    return 2;
  }
  wl_display* display = wl_display_create();
  if (wl_display_add_socket(display, argv[1]) != 0) {
    std::fprintf(stderr, "wlfaulty: cannot listen on %s\n", argv[1]);
    return 1;
  }
  wl_display_init_shm(display);
  wl_global_create(display, &wl_compositor_interface, 4, nullptr, bindCompositor);
  wl_global_create(display, &xdg_wm_base_interface, 1, nullptr, bindWmBase);
  wl_event_source* timer =
      wl_event_loop_add_timer(wl_display_get_event_loop(display), postError, nullptr);
  wl_event_source_timer_update(timer, std::atoi(argv[2]));
  std::puts("listening");
  std::fflush(stdout);
  wl_display_run(display);
}
