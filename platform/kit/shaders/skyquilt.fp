// Fragment program of a mono panorama tile: the tile image, dimmed by the
// tile's fade-in brightness.
#version 100
precision mediump float;

uniform sampler2D uTextureLeft;
uniform float uBrightness;

varying vec2 vTexCoords;

void main() {
  vec3 color = texture2D(uTextureLeft, vTexCoords).rgb;
  gl_FragColor = vec4(color * uBrightness, 1.0);
}
