#version 130
// Light reaching each pixel from light 1, worked out at half the view's resolution
// (the shadow's edges are smoothed afterwards), in stages: 2 the light reaching the
// point each 2 x 2 block of eye pixels shows nearest (texdepth1 the eye depth), from
// the opaque and translucent depths and the translucent colours seen from the light
// (a light at a landmark: two hemispheres), with the block's depth kept in alpha;
// 3 and 4 that result (texrgba1) smoothed across and along the rows over the width
// in mvp_inv_mvp[0][0], keeping to texels of about the same depth.
// Built for one stage (STAGE), the other stages' code drops out: a driver that
// runs both sides of every branch would otherwise do all stages' work per pixel.
// Built with EYE_DISTANCE (1 for a perspective view, else 0), stage 2 also writes
// the block's distance from the eye to fragment_data1, as the occlusion's first
// stage does, saving that pass its own reads of the eye depth; built with
// BLUR_WIDTH, stages 3 and 4 take that width in place of the uniform's.
#ifdef STAGE
const int stage = STAGE;
#else
uniform int stage;
#endif
uniform float proj33;
uniform float proj34;
uniform mat4 mvp_inv_mvp; // the eye's projected coordinates to the light's
uniform vec4 light1_ndc;
// Built for one kind of light (FIXED_RADIAL), the other kind's lookups drop out.
#ifdef FIXED_RADIAL
#define radial (FIXED_RADIAL != 0)
#else
uniform int radial_depth;
#define radial (radial_depth != 0)
#endif
uniform vec2 depth_tolerance; // against the opaque, against the translucent depths
uniform sampler2D texdepth1;  // eye depth
uniform sampler2D texdepth2;  // light: opaque depth
uniform sampler2D texdepth3;  // light: translucent depth
uniform sampler2D texdepth4;  // light: opaque depth, second hemisphere
uniform sampler2D texdepth5;  // light: translucent depth, second hemisphere
uniform sampler2D texrgba1;   // light: translucent colour
uniform sampler2D texrgba2;   // light: translucent colour, second hemisphere
out vec4 fragment_colour;
#ifdef EYE_DISTANCE
out vec4 fragment_data1;
#endif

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
  if (stage == 2) {
    ivec2 full = textureSize(texdepth1, 0);
    ivec2 p = ivec2(gl_FragCoord.xy) * 2;
    ivec2 last = full - 1;
    float depth = min(min(texelFetch(texdepth1, min(p, last), 0).r, texelFetch(texdepth1, min(p + ivec2(1, 0), last), 0).r),
                      min(texelFetch(texdepth1, min(p + ivec2(0, 1), last), 0).r,
                          texelFetch(texdepth1, min(p + ivec2(1, 1), last), 0).r));
#ifdef EYE_DISTANCE
    float ndc = 2.0 * depth - 1.0;
    float distance = EYE_DISTANCE != 0 ? proj34 / (ndc + proj33) : (proj34 - ndc) / proj33;
    fragment_data1 = vec4(distance, 0.0, 0.0, distance);
#endif
    if (depth >= 1.0) {
      fragment_colour = vec4(1.0);
      return;
    }
    // The block's centre.
    vec2 uv = (vec2(p) + 1.0) / vec2(full);
    vec4 q = mvp_inv_mvp * vec4(2.0 * vec3(uv, depth) - 1.0, 1.0);
    vec3 light = q.xyz / q.w;
    vec3 lit;
    if (radial) {
      vec3 d = light - light1_ndc.xyz;
      float len = length(d);
      vec3 u = d / max(len, 1e-6);
      float z = len / radial_span;
      if (u.z >= 0.0)
        lit = through(z, 0.5 * u.xy / (1.0 + u.z) + 0.5, texdepth2, texdepth3, texrgba1);
      else
        lit = through(z, 0.5 * u.xy / (1.0 - u.z) + 0.5, texdepth4, texdepth5, texrgba2);
    } else {
      lit = through(0.5 * light.z + 0.5, 0.5 * light.xy + 0.5, texdepth2, texdepth3, texrgba1);
    }
    fragment_colour = vec4(lit, depth);
  } else {
    // The taps fall on texel centres, so texels are read as they are.
    ivec2 dir = stage == 3 ? ivec2(1, 0) : ivec2(0, 1);
    ivec2 last = textureSize(texrgba1, 0) - 1;
    ivec2 here = clamp(ivec2(gl_FragCoord.xy), ivec2(0), last);
    vec4 centre = texelFetch(texrgba1, here, 0);
#ifdef BLUR_WIDTH
    const int width = BLUR_WIDTH;
#else
    int width = int(mvp_inv_mvp[0][0] + 0.5);
#endif
    vec3 sum = vec3(0.0);
    float weight = 0.0;
    for (int i = -width; i <= width; ++i) {
      vec4 t = texelFetch(texrgba1, clamp(here + dir * i, ivec2(0), last), 0);
      float w = abs(t.a - centre.a) < 0.002 ? 1.0 : 0.0;
      sum += w * t.rgb;
      weight += w;
    }
    fragment_colour = vec4(sum / weight, centre.a);
  }
}
