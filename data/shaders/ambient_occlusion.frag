#version 130
// Ambient occlusion by comparing each pixel's distance from the eye with a blurred
// distance around it: where the surroundings come nearer, the pixel lies in a
// crevice. Stages: 1 eye distance from a depth texture (texred2; depth_range 1 for a
// perspective view) at half its resolution, 2 a copy of it, 3 and 4 a Gaussian blur across and along the
// rows of texred1, with neighbours held within depth_range of the pixel's own
// distance (texred2) and taps filter_offset pixels apart (in a perspective view at
// the distance current_depth, and closer together the farther the pixel), stage 4
// giving the occlusion (0 none, towards 1 deep) from the blurred distance against
// occlusion_unit; 5 that occlusion from texred1 as it is.
// Built for one stage (STAGE), the other stages' code drops out: a driver that
// runs both sides of every branch would otherwise do all stages' work per pixel.
#ifdef STAGE
const int stage = STAGE;
#else
uniform int stage;
#endif
uniform float proj33;
uniform float proj34;
uniform float depth_range;
uniform float current_depth;
uniform float filter_offset;
uniform float occlusion_unit;
uniform sampler2D texred1;
uniform sampler2D texred2;
out vec4 fragment_colour;

// Taps each side of the pixel; the Gaussian's deviation is half of them.
const int taps = 4;

float texel(sampler2D s, ivec2 p, ivec2 size) { return texelFetch(s, clamp(p, ivec2(0), size - 1), 0).r; }

float occlusion(float d, float around) { return clamp((d - around) / (4.0 * max(occlusion_unit, 1e-6)), 0.0, 0.8); }

void main() {
  ivec2 size = textureSize(texred2, 0);
  ivec2 at = ivec2(gl_FragCoord.xy);
  float d = texel(texred2, at, size);
  float value;
  if (stage == 1) {
    // The target has one texel per 2 x 2 pixels of the depth: the nearest of them.
    ivec2 full = textureSize(texred2, 0);
    ivec2 p = at * 2;
    d = min(min(texel(texred2, p, full), texel(texred2, p + ivec2(1, 0), full)),
            min(texel(texred2, p + ivec2(0, 1), full), texel(texred2, p + ivec2(1, 1), full)));
    float ndc = 2.0 * d - 1.0;
    value = depth_range > 0.0 ? proj34 / (ndc + proj33) : (proj34 - ndc) / proj33;
  } else if (stage == 2) {
    value = d;
  } else if (stage == 3 || stage == 4) {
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
    value = sum / weight;
    if (stage == 4) value = occlusion(d, value);
  } else {
    value = occlusion(d, texel(texred1, at, size));
  }
  // In alpha too: with the shadow on, the last stage is written into the alpha of
  // the shadow's texture, which the surfaces then read both from.
  fragment_colour = vec4(value, 0.0, 0.0, value);
}
