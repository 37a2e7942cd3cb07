// The MouseMove rule.
#include "shell/pointer.hpp"

namespace stereo {

// Pointer reports are judged against the last one kept in PointerState: pixelMoveEnds brings both
// to the same drawn pixels, then mouseMoveEnds compares them in one unit and records the new one
// unless it ends the saver.
double convertUnit(double value, ScaleMode from, ScaleMode to, double twipsPerPixel) {
  if (from == to) return value;
  return from == ScaleMode::twips ? value / twipsPerPixel : value * twipsPerPixel;
}

bool mouseMoveEnds(PointerState& p, float x, float y, ScaleMode unit, double twipsPerPixel) {
  // The first report has no predecessor, so it is only recorded.
  if (p.mouseSeen == 1) {
    const double lastX = convertUnit(p.lastMouseX, p.lastMouseUnit, unit, twipsPerPixel);
    const double lastY = convertUnit(p.lastMouseY, p.lastMouseUnit, unit, twipsPerPixel);
    const double dx = lastX - double(x), dy = lastY - double(y);
    // Squared, the limit is about 316 units: some 21 pixels at 15 twips each.
    if (dx * dx + dy * dy > kMouseJumpLimit) return true;
  }
  p.lastMouseX = x;
  p.lastMouseY = y;
  p.lastMouseUnit = unit;
  p.mouseSeen = 1;
  return false;
}

bool pixelMoveEnds(PointerState& p, double x, double y, ScaleMode unit, double twipsPerPixel,
                   int pixelScale) {
  // Scales below 1 count as 1, which also keeps the divisions from zero.
  const int n = pixelScale > 1 ? pixelScale : 1;
  if (p.mouseSeen == 1 && p.lastMouseScale != n) {
    // From scale 1 to 2, a recorded 800 becomes 400.
    const double ratio = double(p.lastMouseScale) / n;
    p.lastMouseX = float(double(p.lastMouseX) * ratio);
    p.lastMouseY = float(double(p.lastMouseY) * ratio);
  }
  p.lastMouseScale = n;
  const double scale = (unit == ScaleMode::twips ? twipsPerPixel : 1.0) / n;
  return mouseMoveEnds(p, float(x * scale), float(y * scale), unit, twipsPerPixel);
}

}  // namespace stereo
