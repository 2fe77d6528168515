#version 130
// Ambient occlusion in stages: 1 and 2 prepare the eye depth, 3 and 4 spread it
// across and along the rows, 5 writes how far each pixel lies below its surroundings.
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
  vec2 size = vec2(textureSize(texred1, 0));
  vec2 uv = gl_FragCoord.xy / size;
  float d = texture(texred1, uv).r;
  float value;
  if (stage == 1) {
    value = proj34 / (2.0 * d - 1.0 + proj33);
  } else if (stage == 2) {
    value = clamp((d - current_depth) / max(depth_range, 1e-6), 0.0, 1.0);
  } else if (stage == 3 || stage == 4) {
    vec2 dir = stage == 3 ? vec2(1.0 / size.x, 0.0) : vec2(0.0, 1.0 / size.y);
    vec2 off = dir * filter_offset * offset_scale;
    value = 0.25 * texture(texred1, uv - off).r + 0.5 * d + 0.25 * texture(texred1, uv + off).r;
  } else {
    float around = texture(texred2, uv).r;
    value = 1.0 - clamp((around - d) * depth_range, 0.0, 1.0);
  }
  fragment_colour = vec4(value, 0.0, 0.0, 1.0);
}
