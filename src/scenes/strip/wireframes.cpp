// Wireframe scenes 21 and 22. Over a flat field, seven copies n = -3..3 of a wireframe are drawn
// left to right. The small square's corners are shifted by the field offset (n * SW) / P, so
// they lie in the plane of the field; the large square's corners (or the apex) by the reduced
// offset ((n * 0.95) * SW) / P, so they stand at another depth. The lines do not yield.
#include "scenes/strip/wireframes.hpp"

#include "scenes/strip/strip_scene.hpp"

namespace stereo {

namespace {

struct Edge {
  int from, to;  // vertex numbers; 1..4 take the field offset, 5..8 the reduced one
  int colour;    // palette index
};

constexpr Edge kCubeEdges[12] = {
    {1, 2, 9},  {3, 4, 10}, {2, 4, 11}, {1, 3, 12},  // small square: top, bottom, right, left
    {5, 6, 10}, {7, 8, 11}, {6, 8, 15}, {5, 7, 13},  // large square: top, bottom, right, left
    {5, 1, 13}, {6, 2, 14}, {7, 3, 15}, {8, 4, 10},  // connecting edges
};

constexpr Edge kPyramidEdges[8] = {
    {1, 2, 9},  {3, 4, 10}, {2, 4, 11}, {1, 3, 12},  // base: top, bottom, right, left
    {5, 1, 13}, {5, 2, 14}, {5, 3, 15}, {5, 4, 10},  // apex (vertex 5) to each corner
};

// The flat field of 4000 dots, the guide dots, then pen width 1 for the lines.
void flatField(Tick& tick) {
  const double M = stripFrameOf(tick).M;
  drawStripScene(tick, 4000,
                 StripBand{[=](double dotY) { return dotY * M; }, StretchFunction::constant(1)});
  tick.surface.setPenWidth(1);
}

// The small square of vertices 1 to 4, half-width SW / 18 and half-height SH / 18.
void writeSmallSquare(double (&vt)[11][3], double SW, double SH) {
  vt[1][1] = SW / 2 - SW / 18;
  vt[2][1] = SW / 2 + SW / 18;
  vt[3][1] = SW / 2 - SW / 18;
  vt[4][1] = SW / 2 + SW / 18;
  vt[1][2] = SH / 2 - SH / 18;
  vt[2][2] = SH / 2 - SH / 18;
  vt[3][2] = SH / 2 + SH / 18;
  vt[4][2] = SH / 2 + SH / 18;
}

template <int N>
void drawCopies(Tick& tick, const Edge (&edges)[N]) {
  const SaverState& st = tick.state;
  const double SW = st.surfaceWidth, P = tick.periodDivisor;
  for (int n = -3; n <= 3; ++n) {
    const double o = n * SW / P;
    const double r = n * 0.95 * SW / P;
    for (const Edge& e : edges) {
      const double fromOffset = e.from <= 4 ? o : r;
      const double toOffset = e.to <= 4 ? o : r;
      tick.surface.drawLine(float(st.vertexTable[e.from][1] + fromOffset),
                            float(st.vertexTable[e.from][2]),
                            float(st.vertexTable[e.to][1] + toOffset),
                            float(st.vertexTable[e.to][2]), palette16(e.colour));
    }
  }
}

}  // namespace

// A cube: the small square in the field's plane, the large square at another depth.
void scene21(Tick& tick) {
  flatField(tick);
  SaverState& st = tick.state;
  const double SW = st.surfaceWidth, SH = st.surfaceHeight;
  auto& vt = st.vertexTable;
  writeSmallSquare(vt, SW, SH);
  // Formed as 15 + 0.1, which is the same double as 15.1.
  const double d = 15 + 0.1;
  vt[5][1] = SW / 2 - SW / d;
  vt[6][1] = SW / 2 + SW / d;
  vt[7][1] = SW / 2 - SW / d;
  vt[8][1] = SW / 2 + SW / d;
  vt[5][2] = SH / 2 - SH / d;
  vt[6][2] = SH / 2 - SH / d;
  vt[7][2] = SH / 2 + SH / d;
  vt[8][2] = SH / 2 + SH / d;
  drawCopies(tick, kCubeEdges);
}

// A square pyramid: the base in the field's plane, the apex (vertex 5) at another depth.
void scene22(Tick& tick) {
  flatField(tick);
  SaverState& st = tick.state;
  const double SW = st.surfaceWidth, SH = st.surfaceHeight;
  auto& vt = st.vertexTable;
  writeSmallSquare(vt, SW, SH);
  vt[5][1] = SW / 2;
  vt[5][2] = SH / 2;
  drawCopies(tick, kPyramidEdges);
}

}  // namespace stereo
