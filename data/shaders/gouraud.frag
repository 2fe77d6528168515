#version 130
in vec4 base_colour;
in float key_term;
in float other_term;
// Built for one draw's switches (FIXED_PEELING, FIXED_SHADOWS, FIXED_OCCLUSION),
// the code of what is off drops out: a driver that works through both sides of
// every branch would run it per fragment.
#ifdef FIXED_PEELING
#define peeling (FIXED_PEELING != 0)
#else
uniform int depth_peeling;
#define peeling (depth_peeling != 0)
#endif
#ifdef FIXED_SHADOWS
#define shadowed (FIXED_SHADOWS != 0)
#else
uniform int radiant_shadows;
#define shadowed (radiant_shadows != 0)
#endif
// The occlusion is read from: 0 nowhere, 1 texambient, 2 the alpha of texshadow
// (where both effects are on, one read gives both).
#ifdef FIXED_OCCLUSION
#define occlusion_read FIXED_OCCLUSION
#else
uniform int ambient_occlusion;
#define occlusion_read ambient_occlusion
#endif
uniform sampler2D texdepth0; // opaque scene depth
uniform sampler2D texdepth1; // previous peeled layer
uniform sampler2D texshadow;
uniform sampler2D texambient;
out vec4 fragment_colour;

// The screen-sized textures hold one texel per pixel.
vec4 pixel(sampler2D s) { return texelFetch(s, clamp(ivec2(gl_FragCoord.xy), ivec2(0), textureSize(s, 0) - 1), 0); }
// The occlusion and the shadow have one texel per 2 x 2 pixels, worked out for the
// nearest of them.
vec4 block(sampler2D s) { return texelFetch(s, clamp(ivec2(gl_FragCoord.xy) / 2, ivec2(0), textureSize(s, 0) - 1), 0); }

void main() {
  if (peeling) {
    if (gl_FragCoord.z >= pixel(texdepth0).r) discard;
    if (gl_FragCoord.z <= pixel(texdepth1).r) discard;
  }
  vec4 light = shadowed ? block(texshadow) : vec4(1.0);
  vec3 shadow = light.rgb;
  float occlusion = occlusion_read == 0 ? 1.0 : 1.0 - (occlusion_read == 2 ? light.a : block(texambient).r);
  fragment_colour = vec4(base_colour.rgb * (key_term * shadow + other_term * occlusion), base_colour.a);
  // Peeled layers are accumulated front to back: colour weighted by its opacity,
  // alpha the light let through.
  if (peeling) fragment_colour = vec4(fragment_colour.rgb * fragment_colour.a, 1.0 - fragment_colour.a);
}
