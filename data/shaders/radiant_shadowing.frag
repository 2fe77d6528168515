#version 130
// Light reaching each pixel from light 1, in stages: 1 a depth texture (texdepth1)
// as one float channel; 2 the light reaching the point each eye pixel shows, from
// the opaque and translucent depths and the translucent colours seen from the
// light (a light at a landmark: two hemispheres); 3 and 4 the result (texrgba1)
// smoothed across and along the rows over the width in mvp_inv_mvp[0][0], keeping
// to pixels of about the same depth.
uniform int stage;
uniform float proj33;
uniform float proj34;
uniform mat4 mvp_inv_mvp; // the eye's projected coordinates to the light's
uniform vec4 light1_ndc;
uniform int radial_depth;
uniform vec2 depth_tolerance; // against the opaque, against the translucent depths
uniform sampler2D texdepth1;  // eye depth
uniform sampler2D texdepth2;  // light: opaque depth
uniform sampler2D texdepth3;  // light: translucent depth
uniform sampler2D texdepth4;  // light: opaque depth, second hemisphere
uniform sampler2D texdepth5;  // light: translucent depth, second hemisphere
uniform sampler2D texrgba1;   // light: translucent colour
uniform sampler2D texrgba2;   // light: translucent colour, second hemisphere
out vec4 fragment_colour;

// Distances from a light at a landmark are stored over this span of its box.
const float radial_span = 3.5;

vec3 through(float z, vec2 luv, sampler2D opaque, sampler2D translucent, sampler2D colour) {
  if (any(lessThan(luv, vec2(0.0))) || any(greaterThan(luv, vec2(1.0)))) return vec3(1.0);
  if (z - depth_tolerance.x - 0.0005 > texture(opaque, luv).r) return vec3(0.0);
  if (z - depth_tolerance.y - 0.0005 > texture(translucent, luv).r) {
    vec4 c = texture(colour, luv);
    return mix(vec3(1.0), c.rgb, c.a);
  }
  return vec3(1.0);
}

void main() {
  vec2 size = vec2(textureSize(texdepth1, 0));
  vec2 uv = gl_FragCoord.xy / size;
  float depth = texture(texdepth1, uv).r;
  if (stage == 1) {
    fragment_colour = vec4(depth, 0.0, 0.0, 1.0);
  } else if (stage == 2) {
    if (depth >= 1.0) {
      fragment_colour = vec4(1.0);
      return;
    }
    vec4 p = mvp_inv_mvp * vec4(2.0 * vec3(uv, depth) - 1.0, 1.0);
    vec3 light = p.xyz / p.w;
    if (radial_depth != 0) {
      vec3 d = light - light1_ndc.xyz;
      float len = length(d);
      vec3 u = d / max(len, 1e-6);
      float z = len / radial_span;
      if (u.z >= 0.0)
        fragment_colour = vec4(through(z, 0.5 * u.xy / (1.0 + u.z) + 0.5, texdepth2, texdepth3, texrgba1), 1.0);
      else
        fragment_colour = vec4(through(z, 0.5 * u.xy / (1.0 - u.z) + 0.5, texdepth4, texdepth5, texrgba2), 1.0);
    } else {
      fragment_colour = vec4(through(0.5 * light.z + 0.5, 0.5 * light.xy + 0.5, texdepth2, texdepth3, texrgba1), 1.0);
    }
  } else {
    // The taps fall on texel centres, so texels are read as they are.
    ivec2 dir = stage == 3 ? ivec2(1, 0) : ivec2(0, 1);
    ivec2 last = ivec2(size) - 1;
    ivec2 here = ivec2(gl_FragCoord.xy);
    int width = int(mvp_inv_mvp[0][0] + 0.5);
    vec3 sum = vec3(0.0);
    float weight = 0.0;
    for (int i = -width; i <= width; ++i) {
      ivec2 at = clamp(here + dir * i, ivec2(0), last);
      float w = abs(texelFetch(texdepth1, at, 0).r - depth) < 0.002 ? 1.0 : 0.0;
      sum += w * texelFetch(texrgba1, at, 0).rgb;
      weight += w;
    }
    fragment_colour = vec4(weight > 0.0 ? sum / weight : texelFetch(texrgba1, clamp(here, ivec2(0), last), 0).rgb, 1.0);
  }
}
