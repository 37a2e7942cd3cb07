// The one place that says which scene number runs what.
#include "engine/tick.hpp"
#include "scenes/strip/ramps.hpp"
#include "scenes/strip/reliefs.hpp"
#include "scenes/strip/wireframes.hpp"
#include "scenes/tiled/box_shift.hpp"
#include "scenes/tiled/scaled_tiles.hpp"
#include "scenes/tiled/warped_tiles.hpp"

namespace stereo {

namespace {

// Index 0 is unused. An entry with no routine is a scene that is not built yet.
constexpr SceneEntry kScenes[kSceneCount + 1] = {
    {nullptr, ""},
    {scene1, "a square panel in the middle"},
    {scene2, "a square panel, on a narrower period"},
    {scene3, "a checkerboard of panels"},
    {scene4, "a bar running to the right edge"},
    {scene5, "a bar running to the right edge, at the other depth"},
    {scene6, "a block of four bands with its own profile"},
    {scene7, "a block of four bands, the opposite profile"},
    {scene8, "a stepped ramp"},
    {scene9, "a stepped ramp, steeper in the middle"},
    {scene10, "one warped tile"},
    {scene11, "warped and plain columns"},
    {scene12, "a checkerboard of warped and plain tiles"},
    {scene13, "a checkerboard of two warps"},
    {scene14, "a checkerboard of two stronger warps"},
    {scene15, "a tilted plane"},
    {scene16, "a plane tilted the other way"},
    {scene17, "a fold along the middle"},
    {scene18, "the opposite fold"},
    {scene19, "two ramps meeting a flat middle third"},
    {scene20, "two ramps meeting a flat middle third, reversed"},
    {scene21, "a wireframe cube over a flat field"},
    {scene22, "a wireframe pyramid over a flat field"},
    {scene23, "a zigzag of two folds"},
    {scene24, "two arches"},
    {scene25, "one full wave"},
    {scene26, "an arch"},
    {scene27, "a low arch"},
    {scene28, "a high arch"},
    {scene29, "a smooth step"},
    {scene30, "the opposite smooth step"},
    {scene31, "a smooth trough"},
    {scene32, "six bands of cosine relief"},
    {scene33, "a squeezed and stretched block"},
    {scene34, "columns filling in two phases"},
    {scene35, "column pairs alternating by rows"},
    {scene36, "a checkerboard of column pairs"},
    {scene37, "a squeezed and stretched band"},
    {scene38, "squeezed and stretched columns"},
    {scene38, "squeezed and stretched columns"},
    {scene40, "strongly squeezed and stretched columns"},
    {nullptr, "a fold with a ray fan"},
    {nullptr, "an arch with a ray fan"},
    {nullptr, "a fold with sliding blocks"},
    {nullptr, "an arch with sliding blocks"},
    {nullptr, "a sawtooth with sliding blocks"},
    {nullptr, "a fold with falling discs"},
    {nullptr, "an arch with falling discs"},
    {nullptr, "an arch with falling squares"},
    {nullptr, "a fold with falling squares"},
    {nullptr, "a sawtooth with falling discs"},
    {nullptr, "a warped checkerboard with falling discs"},
    {nullptr, "a high arch with falling discs"},
    {nullptr, "a sawtooth with a ray fan"},
    {nullptr, "a zigzag with a ray fan"},
};

}  // namespace

const SceneEntry& sceneEntry(int n) {
  if (n < 1 || n > kSceneCount) return kScenes[0];
  return kScenes[n];
}

}  // namespace stereo
