// Fragment program of a stereo panorama tile: the left or the right eye's
// tile image, chosen by uEyeIndex (0 left, 1 right; the renderer sets it per
// eye), dimmed by the tile's fade-in brightness.
#version 100
precision mediump float;

uniform sampler2D uTextureLeft;
uniform sampler2D uTextureRight;
uniform int uEyeIndex;
uniform float uBrightness;

varying vec2 vTexCoords;

void main() {
  vec3 color = uEyeIndex == 1 ? texture2D(uTextureRight, vTexCoords).rgb
                              : texture2D(uTextureLeft, vTexCoords).rgb;
  gl_FragColor = vec4(color * uBrightness, 1.0);
}
