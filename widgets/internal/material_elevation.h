// The elevation of dialogs in the material style, in points.
// Thread safety: a constant.
#ifndef WIDGETS_INTERNAL_MATERIAL_ELEVATION_H_
#define WIDGETS_INTERNAL_MATERIAL_ELEVATION_H_

constexpr float kZNTShadowElevationDialog = 24;

#endif  // WIDGETS_INTERNAL_MATERIAL_ELEVATION_H_
