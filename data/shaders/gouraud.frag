#version 130
in vec4 base_colour;
in float key_term;
in float other_term;
uniform int depth_peeling;
uniform int radiant_shadows;
uniform int ambient_occlusion;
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
  if (depth_peeling != 0) {
    if (gl_FragCoord.z >= pixel(texdepth0).r) discard;
    if (gl_FragCoord.z <= pixel(texdepth1).r) discard;
  }
  vec3 shadow = radiant_shadows != 0 ? block(texshadow).rgb : vec3(1.0);
  float occlusion = ambient_occlusion != 0 ? 1.0 - block(texambient).r : 1.0;
  fragment_colour = vec4(base_colour.rgb * (key_term * shadow + other_term * occlusion), base_colour.a);
  // Peeled layers are accumulated front to back: colour weighted by its opacity,
  // alpha the light let through.
  if (depth_peeling != 0) fragment_colour = vec4(fragment_colour.rgb * fragment_colour.a, 1.0 - fragment_colour.a);
}
