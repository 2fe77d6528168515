#version 130
// The volume's slices: each fragment gathers slice_steps samples of the slab of
// data between this slice and the next, classified by the transfer function (or
// the object labels), cropped and lit, into premultiplied colour and the light
// the slab lets through.
in vec3 tex_coord;
in vec3 eye_position;
uniform int interpolation;
uniform float slice_skip;
uniform float slice_steps;
uniform vec3 pz;
uniform vec4 lighting;        // key, head, specular, ambient
uniform vec4 light1_mv;
uniform float light1_z;
uniform vec3 light2_direction;
uniform vec3 gradient_x;
uniform vec3 gradient_y;
uniform vec3 gradient_z;
uniform float gradient_threshold;
uniform float gradient_clarity;
uniform float wetness;
uniform float fwhm;
uniform int no_shade_opaque;
uniform int occlusion;
uniform vec3 front_planes;
uniform vec3 back_planes;
uniform vec4 reslice_plane;
uniform vec3 landmark;
uniform vec3 landmark_radius;
uniform int alpha_is_object;
uniform sampler3D texdata;
uniform sampler2D texdepth;
uniform sampler1D texmap1;
uniform sampler1D texmat1;
uniform sampler1D texmap2;
uniform sampler1D texmat2;
#ifdef RADIANT_SHADOWS
uniform sampler2D texlight1;
uniform sampler2D texlight2;
#endif
#ifdef AMBIENT_SCATTER
uniform sampler2D texlight3;
#endif
#ifdef OPAQUE_SHADOWS
uniform sampler2D texlight4;
#endif
out vec4 fragment_colour;
#ifdef RADIANT_SHADOWS
out vec4 fragment_data1;
out vec4 fragment_data2;
#endif
#ifdef AMBIENT_SCATTER
out vec4 fragment_data3;
#endif
#ifdef OPAQUE_SHADOWS
out vec4 fragment_data4;
#endif

// Outside the draw box, on the side of the reslice plane its normal points to, or on the wrong
// side of the landmark sphere (a negative radius keeps only the outside).
bool cropped(vec3 t) {
  vec3 lo = min(front_planes, back_planes), hi = max(front_planes, back_planes);
  if (any(lessThan(t, lo)) || any(greaterThan(t, hi))) return true;
  if (dot(reslice_plane.xyz, t) > reslice_plane.w) return true;
  vec3 d = (t - landmark) / landmark_radius;
  return landmark_radius.x > 0.0 ? dot(d, d) > 1.0 : dot(d, d) < 1.0;
}

float level(vec3 t) {
  if (interpolation < 2) return texture(texdata, t).r;
  // A smoother reconstruction: the sample and its six half-voxel neighbours.
  vec3 h = 0.5 / vec3(textureSize(texdata, 0));
  float s = 2.0 * texture(texdata, t).r;
  s += texture(texdata, t + vec3(h.x, 0, 0)).r + texture(texdata, t - vec3(h.x, 0, 0)).r;
  s += texture(texdata, t + vec3(0, h.y, 0)).r + texture(texdata, t - vec3(0, h.y, 0)).r;
  s += texture(texdata, t + vec3(0, 0, h.z)).r + texture(texdata, t - vec3(0, 0, h.z)).r;
  return s / 8.0;
}

// Colour with opacity (per voxel) and material at one sample.
vec4 classify(vec3 t, out vec3 material) {
  vec2 data = texture(texdata, t).rg;
  float v = level(t);
  vec4 colour = texture(texmap1, v);
  material = texture(texmat1, v).rgb;
  if (alpha_is_object != 0) {
    float label = floor(data.g * 255.0 + 0.5);
    if (label > 0.0) {
      float at = (label + 0.5) / 256.0;
      vec4 object = texture(texmap2, at);
      colour = vec4(object.rgb, colour.a * object.a);
      material = texture(texmat2, at).rgb;
    }
  } else {
    colour.a *= 1.0 - data.g; // the mask's hidden voxels (0 for a single channel)
  }
  return colour;
}

// Diffuse light from the key light and the head light, the ambient term and a
// highlight, where the data's gradient is strong enough to define a surface.
vec3 shade(vec3 t, vec3 colour, vec3 material, float opacity) {
  vec3 g = vec3(level(t - gradient_x) - level(t + gradient_x), level(t - gradient_y) - level(t + gradient_y),
                level(t - gradient_z) - level(t + gradient_z)) * 0.5;
  float strength = length(g);
  if (strength <= gradient_threshold || (no_shade_opaque != 0 && opacity >= 1.0)) return colour;
  vec3 n = -g / strength; // out of the denser side
  vec3 l = light1_mv.w == 0.0 ? normalize(light1_mv.xyz) : normalize(light1_mv.xyz - eye_position);
  float diffuse = lighting.x * max(dot(n, l), 0.0) + lighting.y * max(dot(n, light2_direction), 0.0);
  vec3 h = normalize(l + vec3(0.0, 0.0, 1.0));
  float shininess = mix(80.0, 4.0, material.x) * (1.0 + 4.0 * wetness);
  float highlight = lighting.z * (0.3 + wetness + material.y) * pow(max(dot(n, h), 0.0), shininess);
  // Fade from unshaded to shaded over the threshold's width (narrower with clarity).
  float w = smoothstep(gradient_threshold, gradient_threshold * (2.0 - 0.8 * clamp(gradient_clarity, 0.0, 1.0)),
                       strength);
  // Ambient light is shut out by opaque data within `occlusion` voxels around.
  float ambient = lighting.w;
  if (occlusion > 0) {
    float r = float(occlusion), shut = 0.0;
    shut += texture(texmap1, level(t + r * gradient_x)).a + texture(texmap1, level(t - r * gradient_x)).a;
    shut += texture(texmap1, level(t + r * gradient_y)).a + texture(texmap1, level(t - r * gradient_y)).a;
    shut += texture(texmap1, level(t + r * gradient_z)).a + texture(texmap1, level(t - r * gradient_z)).a;
    ambient *= 1.0 - 0.5 * shut / 6.0;
  }
  vec3 lit = colour * (ambient + diffuse) + vec3(highlight);
  return mix(colour, lit, w);
}

void main() {
  vec2 screen = gl_FragCoord.xy / vec2(textureSize(texdepth, 0));
  if (gl_FragCoord.z > texture(texdepth, screen).r) discard;
  // pz is one slice spacing towards the viewer; its texture-coordinate step.
  vec3 m = normalize(pz);
  float h = length(pz) * m.z * m.z / max(slice_skip, 1e-6);
  vec3 towards_viewer = -(pz.x * gradient_x + pz.y * gradient_y + pz.z * gradient_z) / max(h, 1e-12);
  int steps = max(int(slice_steps + 0.5), 1);
  // Each sample covers slice_skip / steps voxels.
  float thickness = slice_skip / float(steps);
  vec3 colour = vec3(0.0);
  float through = 1.0;
  bool sampled = false;
  for (int i = 0; i < steps; ++i) {
    vec3 t = tex_coord + towards_viewer * (0.5 - (float(i) + 0.5) / float(steps));
    if (cropped(t)) continue;
    sampled = true;
    vec3 material;
    vec4 c = classify(t, material);
    float a = 1.0 - pow(1.0 - clamp(c.a, 0.0, 1.0), thickness);
    if (a <= 0.0) continue;
    vec3 lit = shade(t, c.rgb, material, c.a);
    if (fwhm > 0.0 && light1_z > 0.0) lit *= exp(-abs(gl_FragCoord.z - light1_z) / fwhm);
    colour += through * a * lit;
    through *= 1.0 - a;
  }
  if (!sampled) discard;
#ifdef RADIANT_SHADOWS
  vec4 light1 = texture(texlight1, screen);
  vec4 light2 = texture(texlight2, screen);
  colour *= light1.rgb;
  fragment_data1 = vec4(light1.rgb * through, 1.0);
  fragment_data2 = vec4(light2.rgb * through, 1.0);
#endif
#ifdef AMBIENT_SCATTER
  fragment_data3 = texture(texlight3, screen) * (0.5 + 0.5 * through);
#endif
#ifdef OPAQUE_SHADOWS
  fragment_data4 = texture(texlight4, screen) * through;
#endif
  // Premultiplied colour, and the light this slice lets through.
  fragment_colour = vec4(colour, through);
}
