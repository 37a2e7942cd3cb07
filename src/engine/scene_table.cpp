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
    {scene1, "two panels: the stretch left of the box far, the box near"},
    {scene2, "two panels, the stretch left of the box and the box, on a narrower period"},
    {scene3, "a checkerboard of panels"},
    {scene4, "a far panel left of a bar that fuses with the field"},
    {scene5, "a near panel left of a bar that fuses with the field"},
    {scene6, "a profile of four bands left of a block that fuses with the field"},
    {scene7, "the opposite profile left of a block that fuses with the field"},
    {scene8, "one flat raised panel from one period to 3.7 periods"},
    {scene9, "a raised panel with a higher middle"},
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
    {scene33, "a ridge and a valley in a block"},
    {scene34, "ridges and valleys in the middle columns, filled in two phases"},
    {scene35, "ridges and valleys alternating by pairs of rows"},
    {scene36, "a checkerboard of strong ridges and valleys"},
    {scene37, "a ridge and a valley in a band"},
    {scene38, "ridges and valleys, rising across each squeezed copy"},
    {scene38, "the same field as scene 38"},
    {scene40, "strong ridges and valleys, rising across each squeezed copy"},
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

// Turns a scene number into its routine and description by position alone: element n of the table
// answers for scene n, with no number stored in the entry to check against. Inserting or removing
// an entry in the middle therefore renumbers every scene after it. Two numbers may share a
// routine, as 38 and 39 do: both run scene38, while the tick still reports the number that was
// asked for. The reference points into a constant table that lasts as long as the program, so a
// caller may keep it.
const SceneEntry& sceneEntry(int n) {
  // Numbers such as -3, 0 or 55 get the placeholder entry, whose routine is null and whose
  // description is empty. A caller that takes numbers from outside must test the routine before
  // calling it; runTick calls it untested because beginTick has already kept the number in range.
  if (n < 1 || n > kSceneCount) return kScenes[0];
  // No offset is needed, since the placeholder at index 0 makes scene 1 land on index 1 and scene
  // 54 on the last element.
  return kScenes[n];
}

}  // namespace stereo
