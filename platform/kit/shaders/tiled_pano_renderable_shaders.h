// The shader assets of the tiled panorama renderable: the vertex program
// "skyquilt.vp" and the fragment programs "skyquilt.fp" (mono) and
// "skyquilt_stereo.fp" (stereo), GLSL ES 1.00, put into nacre's in-memory
// asset store for ZipAssetComposer.
//
// The programs read "uTextureLeft" (and "uTextureRight" when stereo) at the
// piece's texture coordinates times ("uTextureScaleX", "uTextureScaleY"),
// multiply the colour by "uBrightness" and place vertices with
// "uStartFromModelMatrix" under the renderer's "uProjectionMatrix" and
// "uModelviewMatrix"; the stereo program shows the right eye iff
// "uEyeIndex" is 1.
#ifndef PLATFORM_KIT_SHADERS_TILED_PANO_RENDERABLE_SHADERS_H_
#define PLATFORM_KIT_SHADERS_TILED_PANO_RENDERABLE_SHADERS_H_

namespace vr {

class TiledPanoRenderableShaders {
 public:
  // Stores the three assets. Returns false iff one of them was already
  // stored (the stored text is kept), as on a second call.
  // Thread safety: may be called from any thread.
  static bool RegisterAssets();
};

}  // namespace vr

#endif  // PLATFORM_KIT_SHADERS_TILED_PANO_RENDERABLE_SHADERS_H_
