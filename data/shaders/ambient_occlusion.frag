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

void main() {
  vec2 size = vec2(textureSize(texred2, 0));
  vec2 uv = gl_FragCoord.xy / size;
  float d = texture(texred2, uv).r;
  float value;
  if (stage == 1) {
    float ndc = 2.0 * d - 1.0;
    value = depth_range > 0.0 ? proj34 / (ndc + proj33) : (proj34 - ndc) / proj33;
  } else if (stage == 2) {
    value = d;
  } else if (stage == 3 || stage == 4) {
    vec2 dir = stage == 3 ? vec2(1.0, 0.0) : vec2(0.0, 1.0);
    float spacing = max(filter_offset, 1.0);
    float sum = 0.0;
    float weight = 0.0;
    for (int k = -2; k <= 2; ++k) {
      float w = 3.0 - abs(float(k));
      float t = texture(texred1, uv + dir * float(k) * spacing / size).r;
      if (t < current_depth) t = d;
      sum += w * clamp(t, d - depth_range, d + depth_range);
      weight += w;
    }
    value = sum / weight;
  } else {
    float around = texture(texred1, uv).r;
    value = clamp((d - around) / (4.0 * max(depth_range, 1e-6)), 0.0, 0.8);
  }
  fragment_colour = vec4(value, 0.0, 0.0, 1.0);
}
