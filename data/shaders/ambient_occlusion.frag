#version 130
// Ambient occlusion by comparing each pixel's distance from the eye with a blurred
// distance around it: where the surroundings come nearer, the pixel lies in a
// crevice. Stages: 1 eye distance from a depth texture (texred2; depth_range 1 for a
// perspective view), 2 a copy of it, 3 and 4 the blur across and along the rows with
// neighbours held within depth_range of the pixel and those nearer than
// current_depth left out, taps filter_offset pixels apart; 5 the occlusion (0 none,
// towards 1 deep) from the blurred distance against the unit depth_range.
uniform int stage;
uniform float proj33;
uniform float proj34;
uniform float depth_range;
uniform float current_depth;
uniform float filter_offset;
uniform float offset_scale;
uniform sampler2D texred1;
uniform sampler2D texred2;
out vec4 fragment_colour;

// Every tap falls on a texel centre, so texels are read as they are.
float texel(sampler2D s, ivec2 p, ivec2 size) { return texelFetch(s, clamp(p, ivec2(0), size - 1), 0).r; }

void main() {
  ivec2 size = textureSize(texred2, 0);
  ivec2 at = ivec2(gl_FragCoord.xy);
  float d = texel(texred2, at, size);
  float value;
  if (stage == 1) {
    float ndc = 2.0 * d - 1.0;
    value = depth_range > 0.0 ? proj34 / (ndc + proj33) : (proj34 - ndc) / proj33;
  } else if (stage == 2) {
    value = d;
  } else if (stage == 3 || stage == 4) {
    ivec2 dir = stage == 3 ? ivec2(1, 0) : ivec2(0, 1);
    int spacing = max(int(filter_offset), 1);
    float sum = 0.0;
    float weight = 0.0;
    for (int k = -2; k <= 2; ++k) {
      float w = 3.0 - abs(float(k));
      float t = texel(texred1, at + dir * (k * spacing), size);
      if (t < current_depth) t = d;
      sum += w * clamp(t, d - depth_range, d + depth_range);
      weight += w;
    }
    value = sum / weight;
  } else {
    float around = texel(texred1, at, size);
    value = clamp((d - around) / (4.0 * max(depth_range, 1e-6)), 0.0, 0.8);
  }
  fragment_colour = vec4(value, 0.0, 0.0, 1.0);
}
