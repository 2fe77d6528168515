#version 130
in vec3 eye_position;
in vec3 eye_normal;
in vec4 base_colour;
uniform vec4 lighting;        // key, head, specular, ambient
uniform vec4 light1_position; // w 0: a direction in eye space; else a world point
uniform mat4 modelview_matrix;
uniform vec3 surface_material; // roughness, metallic, anisotropy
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

// Beckmann distribution, Schlick's Fresnel term and the Cook-Torrance shadowing term.
vec3 reflection(vec3 n, vec3 l, vec3 v) {
  float nl = max(dot(n, l), 0.0);
  if (nl <= 0.0) return vec3(0.0);
  vec3 h = normalize(l + v);
  float nh = max(dot(n, h), 1e-4), nv = max(dot(n, v), 1e-4), vh = max(dot(v, h), 1e-4);
  float m = max(surface_material.x, 0.02) * (1.0 + 0.5 * surface_material.z);
  float nh2 = nh * nh;
  float d = exp((nh2 - 1.0) / (m * m * nh2)) / (3.14159265 * m * m * nh2 * nh2);
  vec3 f0 = mix(vec3(0.04), base_colour.rgb, surface_material.y);
  vec3 f = f0 + (1.0 - f0) * pow(max(1.0 - vh, 0.0), 5.0); // pow of a negative is undefined
  float g = min(1.0, min(2.0 * nh * nv / vh, 2.0 * nh * nl / vh));
  vec3 diffuse = base_colour.rgb * (1.0 - surface_material.y) * nl;
  return diffuse + f * d * g / (4.0 * nv) * lighting.z;
}

float opacity(vec3 n, vec3 v) { return base_colour.a; }

void main() {
  if (peeling) {
    if (gl_FragCoord.z >= pixel(texdepth0).r) discard;
    if (gl_FragCoord.z <= pixel(texdepth1).r) discard;
  }
  vec3 n = normalize(eye_normal);
  vec3 v = normalize(-eye_position);
  if (dot(n, v) < 0.0) n = -n; // two-sided
  // A point light is placed in the world; its fourth value, when above 1e-10, is
  // its quadratic attenuation.
  vec3 to_light = (modelview_matrix * vec4(light1_position.xyz, 1.0)).xyz - eye_position;
  vec3 l = light1_position.w == 0.0 ? normalize(light1_position.xyz) : normalize(to_light);
  float attenuation = light1_position.w > 1e-10 ? 1.0 / (1.0 + light1_position.w * dot(to_light, to_light)) : 1.0;
  vec4 light = shadowed ? block(texshadow) : vec4(1.0);
  vec3 shadow = light.rgb;
  float occlusion = occlusion_read == 0 ? 1.0 : 1.0 - (occlusion_read == 2 ? light.a : block(texambient).r);
  vec3 key = reflection(n, l, v) * lighting.x * shadow * attenuation;
  vec3 head = reflection(n, v, v) * lighting.y;
  fragment_colour = vec4(key + head + base_colour.rgb * lighting.w * occlusion, opacity(n, v));
  // Peeled layers are accumulated front to back: colour weighted by its opacity,
  // alpha the light let through.
  if (peeling) fragment_colour = vec4(fragment_colour.rgb * fragment_colour.a, 1.0 - fragment_colour.a);
}
