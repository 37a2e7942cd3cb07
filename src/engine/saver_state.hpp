// The window-level state that lives from start-up to the end of the program.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/colour_grid.hpp"
#include "engine/random.hpp"
#include "shell/surface/surface.hpp"

namespace stereo {

// Where the pointer was at the last movement report, and in which unit it was measured then.
struct PointerState {
  float lastMouseX = 0.0f;
  float lastMouseY = 0.0f;
  ScaleMode lastMouseUnit = ScaleMode::twips;
  // The pixel scale of the picture the last report lay on: its position counts in that picture's
  // drawn pixels.
  int lastMouseScale = 1;
  int mouseSeen = 0;
};

struct SaverState {
  static constexpr int kMaxDots = 4000;
  static constexpr int kMaxCopies = 12;
  // The dot field: dot 0..4000 by tile copy 0..12; index 0 is never used.
  double dotX[kMaxDots + 1][kMaxCopies + 1] = {};
  double dotY[kMaxDots + 1][kMaxCopies + 1] = {};
  double dotColor[kMaxDots + 1] = {};
  double dotSize[kMaxDots + 1] = {};

  // Wireframe vertices: vertex 0..10 by column 0..2 (1 = x, 2 = y).
  double vertexTable[11][3] = {};

  // Saved colours under the sliding blocks: column 0..5, row 0..5, lane 0..10.
  Colour blockCopy[6][6][11] = {};

  // Saved colours of the whole surface for the falling overlays, x 0..columns - 1 by
  // y 0..rows - 1 in pixels, one byte each. It is sized to the surface each time an overlay saves
  // it, so a screen of any size gets the whole overlay; it only ever grows its storage.
  ColourGrid screenCopy;
  void sizeScreenCopy(long columns, long rows) { screenCopy.resize(columns, rows); }

  int sceneNumber = 0;
  double surfaceWidth = 0.0;
  double surfaceHeight = 0.0;
  int tileDivisor = 6;
  double guideCentre = 0.0;

  PointerState pointer;
  Random random;
};

}  // namespace stereo
