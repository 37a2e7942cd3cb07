// The one place that says which scene number runs what.
#include "engine/tick.hpp"
#include "scenes/overlay/falling_blobs.hpp"
#include "scenes/overlay/ray_fan.hpp"
#include "scenes/overlay/sliding_blocks.hpp"
#include "scenes/strip/ramps.hpp"
#include "scenes/strip/reliefs.hpp"
#include "scenes/strip/wireframes.hpp"
#include "scenes/tiled/box_shift.hpp"
#include "scenes/tiled/scaled_tiles.hpp"
#include "scenes/tiled/warped_tiles.hpp"

namespace stereo {

namespace {

// Index 0 is unused; it answers for numbers outside 1..54.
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
    {scene41, "a fold with a ray fan"},
    {scene42, "an arch with a ray fan"},
    {scene43, "a fold with sliding blocks"},
    {scene44, "an arch with sliding blocks"},
    {scene45, "a sawtooth with sliding blocks"},
    {scene46, "a fold with falling discs"},
    {scene47, "an arch with falling discs"},
    {scene48, "an arch with falling squares"},
    {scene49, "a fold with falling squares"},
    {scene50, "a sawtooth with falling discs"},
    {scene51, "a warped checkerboard with falling discs"},
    {scene52, "a high arch with falling discs"},
    {scene53, "a sawtooth with a ray fan"},
    {scene54, "a zigzag with a ray fan"},
};

}  // namespace

const SceneEntry& sceneEntry(int n) {
  if (n < 1 || n > kSceneCount) return kScenes[0];
  return kScenes[n];
}

}  // namespace stereo
