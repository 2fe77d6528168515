#version 130
// Copies a colour texture and a depth texture into the window.
uniform vec2 viewsize;
uniform int update_rgba;
uniform int update_depth;
uniform sampler2D texrgba;
uniform sampler2D texdepth;
out vec4 fragment_colour;

void main() {
  vec2 uv = gl_FragCoord.xy / viewsize;
  fragment_colour = update_rgba != 0 ? texture(texrgba, uv) : vec4(0.0);
  gl_FragDepth = update_depth != 0 ? texture(texdepth, uv).r : gl_FragCoord.z;
}
