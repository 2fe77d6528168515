// The stages of the screen-space effects, read by both effect programs after their
// version line: radiant_shadowing runs a stage of the shadow, and with
// OCCLUSION_STAGE an occlusion stage beside it in the same pass (each pass then
// reads what both need once and draws once); ambient_occlusion runs an occlusion
// stage alone. Each is worked out at half the view's resolution, one texel per
// 2 x 2 pixels.
//
// The shadow (light reaching each pixel from light 1): 2 the light reaching the point
// each 2 x 2 block of eye pixels shows nearest (texdepth1 the eye depth), from the
// opaque and translucent depths and the translucent colours seen from the light (a
// light at a landmark: two hemispheres), with the block's depth kept in alpha; 3 and
// 4 that result (texrgba1) smoothed across and along the rows over the width in
// mvp_inv_mvp[0][0] (or BLUR_WIDTH), keeping to texels of about the same depth.
//
// The occlusion compares each pixel's distance from the eye with a blurred distance
// around it: where the surroundings come nearer, the pixel lies in a crevice. 1 the
// block's eye distance (depth_range 1 for a perspective view), 2 a copy of texred2,
// 3 and 4 a Gaussian blur across and along the rows of texred1, with neighbours held
// within depth_range of the pixel's own distance (texred2) and taps filter_offset
// pixels apart (in a perspective view at the distance current_depth, and closer
// together the farther the pixel), stage 4 giving the occlusion (0 none, towards 1
// deep) from the blurred distance against occlusion_unit; 5 that occlusion from
// texred1 as it is.

uniform float proj33;
uniform float proj34;

// ---- the shadow -------------------------------------------------------------------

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

// ---- the occlusion ----------------------------------------------------------------

uniform float depth_range;
uniform float current_depth;
uniform float filter_offset;
uniform float occlusion_unit;
uniform sampler2D texred1;
uniform sampler2D texred2;

// Distances from a light at a landmark are stored over this span of its box.
const float radial_span = 3.5;
// Taps each side of the pixel in the occlusion's blur; the Gaussian's deviation is
// half of them.
const int taps = 4;

float texel(sampler2D s, ivec2 p, ivec2 size) { return texelFetch(s, clamp(p, ivec2(0), size - 1), 0).r; }

// The nearest of the eye depths of the 2 x 2 pixels of half-resolution texel `at`.
float block_depth(sampler2D eye, ivec2 at) {
  ivec2 full = textureSize(eye, 0);
  ivec2 p = at * 2;
  return min(min(texel(eye, p, full), texel(eye, p + ivec2(1, 0), full)),
             min(texel(eye, p + ivec2(0, 1), full), texel(eye, p + ivec2(1, 1), full)));
}

vec3 through(float z, vec2 luv, sampler2D opaque, sampler2D translucent, sampler2D colour) {
  if (any(lessThan(luv, vec2(0.0))) || any(greaterThan(luv, vec2(1.0)))) return vec3(1.0);
  if (z - depth_tolerance.x - 0.0005 > texture(opaque, luv).r) return vec3(0.0);
  if (z - depth_tolerance.y - 0.0005 > texture(translucent, luv).r) {
    vec4 c = texture(colour, luv);
    return mix(vec3(1.0), c.rgb, c.a);
  }
  return vec3(1.0);
}

// Shadow stage `stage` at this pixel; `depth` is the eye block's depth (stage 2).
vec4 shadow_stage(int stage, float depth) {
  if (stage == 2) {
    if (depth >= 1.0) return vec4(1.0);
    // The block's centre.
    vec2 uv = (vec2(ivec2(gl_FragCoord.xy) * 2) + 1.0) / vec2(textureSize(texdepth1, 0));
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
    return vec4(lit, depth);
  }
  // The taps fall on texel centres, so texels are read as they are. A blur of a few
  // texels, built for its width, runs unrolled.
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
  return vec4(sum / weight, centre.a);
}

float occlusion(float d, float around) { return clamp((d - around) / (4.0 * max(occlusion_unit, 1e-6)), 0.0, 0.8); }

// Occlusion stage `stage` at this pixel; `depth` is the eye block's depth (stage 1).
float occlusion_stage(int stage, float depth) {
  if (stage == 1) {
    float ndc = 2.0 * depth - 1.0;
    return depth_range > 0.0 ? proj34 / (ndc + proj33) : (proj34 - ndc) / proj33;
  }
  ivec2 size = textureSize(texred2, 0);
  ivec2 at = ivec2(gl_FragCoord.xy);
  float d = texel(texred2, at, size);
  if (stage == 2) return d;
  if (stage == 3 || stage == 4) {
    // Perspective: a length at distance d covers current_depth / d of the pixels it
    // covers at current_depth.
    float spacing = filter_offset * (current_depth > 0.0 ? current_depth / max(d, 1e-6) : 1.0);
    vec2 dir = (stage == 3 ? vec2(1.0, 0.0) : vec2(0.0, 1.0)) * spacing / vec2(size);
    vec2 centre = gl_FragCoord.xy / vec2(size);
    float sum = 0.0;
    float weight = 0.0;
    for (int k = -taps; k <= taps; ++k) {
      float w = exp(-2.0 * float(k * k) / float(taps * taps));
      float t = texture(texred1, centre + dir * float(k)).r;
      sum += w * clamp(t, d - depth_range, d + depth_range);
      weight += w;
    }
    float value = sum / weight;
    return stage == 4 ? occlusion(d, value) : value;
  }
  return occlusion(d, texel(texred1, at, size));
}
