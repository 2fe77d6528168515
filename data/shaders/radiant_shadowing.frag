#version 130
// Light reaching each pixel from the key light, in stages: 1 eye distance from
// depth, 2 light seen through the light's depth and colour maps, 3 and 4 smoothing
// across and along the rows.
uniform int stage;
uniform float proj33;
uniform float proj34;
uniform mat4 mvp_inv_mvp; // eye normalised coordinates to the light's
uniform vec4 light1_ndc;
uniform int radial_depth;
uniform vec2 depth_tolerance;
uniform sampler2D texdepth1; // eye depth
uniform sampler2D texdepth2; // light: opaque depth
uniform sampler2D texdepth3; // light: opaque depth, second layer
uniform sampler2D texdepth4; // light: translucent depth
uniform sampler2D texdepth5; // light: translucent depth, second layer
uniform sampler2D texrgba1;  // light: translucent colour
uniform sampler2D texrgba2;  // light: translucent colour, second layer
out vec4 fragment_colour;

float eye_distance(float depth) { return proj34 / (2.0 * depth - 1.0 + proj33); }

vec3 smooth_along(vec2 uv, vec2 step) {
  vec3 sum = vec3(0.0);
  for (int i = -2; i <= 2; ++i) sum += texture(texrgba1, uv + float(i) * step).rgb;
  return sum / 5.0;
}

void main() {
  vec2 size = vec2(textureSize(texdepth1, 0));
  vec2 uv = gl_FragCoord.xy / size;
  float depth = texture(texdepth1, uv).r;
  if (stage == 1) {
    fragment_colour = vec4(eye_distance(depth), 0.0, 0.0, 1.0);
  } else if (stage == 2) {
    vec4 p = mvp_inv_mvp * vec4(2.0 * vec3(uv, depth) - 1.0, 1.0);
    vec3 light = p.xyz / p.w;
    vec2 luv = 0.5 * light.xy + 0.5;
    float z = radial_depth != 0 ? 0.5 * distance(light, light1_ndc.xyz) : 0.5 * light.z + 0.5;
    float tol = depth_tolerance.x + depth_tolerance.y;
    float opaque = min(texture(texdepth2, luv).r, texture(texdepth3, luv).r);
    vec3 lit = z - tol > opaque ? vec3(0.0) : vec3(1.0);
    if (z - tol > texture(texdepth4, luv).r) lit *= texture(texrgba1, luv).rgb;
    if (z - tol > texture(texdepth5, luv).r) lit *= texture(texrgba2, luv).rgb;
    fragment_colour = vec4(lit, 1.0);
  } else {
    vec2 step = stage == 3 ? vec2(1.0 / size.x, 0.0) : vec2(0.0, 1.0 / size.y);
    fragment_colour = vec4(smooth_along(uv, step), 1.0);
  }
}
