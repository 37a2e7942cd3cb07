// Form1 on Wayland: every output covered by a fullscreen surface of the saver's own, the cursor
// hidden on all of them, one picture per output (or several, for a period a viewer can fuse) on
// the frame clock, and the exit rules.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/saver_state.hpp"
#include "shell/damage.hpp"
#include "shell/frame_clock.hpp"
#include "shell/layout.hpp"
#include "shell/surface/present.hpp"
#include "shell/wayland/session.hpp"

namespace stereo::wayland {

struct Form1Options {
  PictureOptions pictures;
  LayoutOptions layout;
  // Under every window instead of over everything: no input, no cursor rules, and the
  // compositor going is an end like any other.
  bool wallpaper = false;
};

class Form1 final : public FrameClock::Screen, public WaylandEvents {
 public:
  // Load: the surfaces, black, on every output. Null, with the reason in one line, when there is
  // no live compositor.
  static std::unique_ptr<Form1> open(const Form1Options& options, std::string& reason);
  ~Form1() override;

  // Frames and ticks for ever; the program ends from an event.
  [[noreturn]] void run();

 private:
  // A pointer report: which output (by id) and where on it, in its buffer pixels.
  struct Motion {
    std::uint32_t output;
    double x, y;
    bool entered;  // the pointer came onto this output's surface with it
  };

  explicit Form1(const Form1Options& options);

  // FrameClock::Screen
  std::int64_t now() const override;
  void show(std::size_t k, Picture& picture) override;
  void flush() override;
  bool wait(std::int64_t until, int wakeFd, bool picturesRunning) override;
  void between() override;

  // WaylandEvents: KeyDown, Click, MouseMove and QueryUnload.
  void keyPressed(std::uint32_t) override { endProgram(); }
  void buttonPressed(std::uint32_t) override { endProgram(); }
  void pointerEntered(std::size_t output, double x, double y) override;
  void pointerMoved(std::size_t output, double x, double y) override;
  void pointerLeft(std::size_t) override {}
  void closeRequested() override {
    if (!wallpaper_) endProgram();
  }

  // The pictures for the outputs as they are now.
  void layOut();
  // The first output whose surface the compositor made larger than the output, or -1; and the
  // outputs as parts of such a surface, in its buffer pixels.
  int spanningOutput() const;
  std::vector<Monitor> partsOf(const WaylandOutputInfo& surface) const;
  // The index in the session's outputs of the output with this id, or -1.
  int indexOf(std::uint32_t id) const;
  void report(const Motion& m);
  void handleWaiting();
  void mouseMove(const Motion& m);
  // Every exit rule ends here: the program ends at once with status 0, and with the connection
  // the compositor takes our surfaces away.
  [[noreturn]] void endProgram();
  // The compositor went away or refused a request: status 1 and one line (a wallpaper whose
  // compositor quit ends with status 0, as the session does).
  [[noreturn]] void lost();

  std::unique_ptr<WaylandSession> session_;
  // Canvases are XRGB8888: red in bits 16 to 23, blue in 0 to 7.
  ColourLut lut_{PixelLayout{16, 8, 0, 0}};
  FrameClock clock_;
  LayoutOptions layout_;
  bool wallpaper_;
  std::uint64_t laidOut_ = 0;  // the session's layout counter the pictures follow
  bool layoutStale_ = true;
  // Per output index, as the layout last found the outputs: its canvas, and until when it is
  // shown whole.
  struct Shown {
    std::uint32_t id;
    int width, height;
    std::int64_t wholeUntil;
  };
  std::vector<Shown> shown_;
  std::vector<bool> damaged_;  // per output index: something to commit at the next flush
  // Per output index: what changed since its last commit, sent as a few dozen rectangles.
  std::vector<DamageBands> bands_;
  static constexpr std::size_t kDamageLimit = 32;
  // Commits the outputs that have changes, one at a time while the compositor takes what is
  // sent; those left wait until it reads again (wait() calls this again once it does).
  void commitDamaged();
  // Per output index: changes its canvas could not take yet (the compositor had not shown the last
  // commit). heldCanGo() says whether one of those canvases can take them now.
  std::vector<bool> held_;
  bool heldCanGo();
  // A canvas that is still new can be shown again.
  bool renewing();
  bool picturesRunning_ = false;
  PointerState pointer_;
  std::vector<Motion> waiting_;  // pointer reports that came while pictures were drawing
};

}  // namespace stereo::wayland
