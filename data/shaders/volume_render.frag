#version 130
// The volume's slices: each fragment gathers slice_steps samples of the slab of
// data along the view ray between this slice and the next, classified by the
// transfer function (or the object labels), cropped and lit, into premultiplied
// colour and the light the slab lets through. With RADIANT_SHADOWS the key light,
// the head light, the ambient light and the shadow cast on the opaque scene reach
// the slice through screen-sized light textures written by the slice before, read
// where the light's ray crossed that slice, and are passed on dimmed by the slab
// (the key light by the slab of the slice before, along its own path).
in vec3 tex_coord;
in vec3 eye_position;
uniform int interpolation;
uniform float slice_skip;
uniform float slice_steps;
uniform vec3 pz;               // from this slice to the one drawn before it
uniform mat4 proj_matrix;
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
uniform float voxel_size;      // eye-space size of one reduced voxel when casting rays, else 0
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

// A program built for one paint's settings is given them as symbols, so that the
// compiler drops the work they switch off: a software driver runs both sides of
// every branch, and the unused smoothing alone would read the data 48 times more
// per sample. Without the symbols the settings are read from the uniforms.
#ifdef FIXED_INTERPOLATION
#define smooth_levels (FIXED_INTERPOLATION >= 2)
#else
#define smooth_levels (interpolation >= 2)
#endif
#ifdef FIXED_OCCLUSION
#define occluded_ambient (FIXED_OCCLUSION != 0)
#else
#define occluded_ambient (occlusion > 0)
#endif
#ifdef FIXED_OBJECTS
#define object_labels (FIXED_OBJECTS != 0)
#else
#define object_labels (alpha_is_object != 0)
#endif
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
  if (!smooth_levels) return texture(texdata, t).r;
  // A smoother reconstruction: the sample and its six half-voxel neighbours.
  vec3 h = 0.5 / vec3(textureSize(texdata, 0));
  float s = 2.0 * texture(texdata, t).r;
  s += texture(texdata, t + vec3(h.x, 0, 0)).r + texture(texdata, t - vec3(h.x, 0, 0)).r;
  s += texture(texdata, t + vec3(0, h.y, 0)).r + texture(texdata, t - vec3(0, h.y, 0)).r;
  s += texture(texdata, t + vec3(0, 0, h.z)).r + texture(texdata, t - vec3(0, 0, h.z)).r;
  return s / 8.0;
}

// The level for a gradient: nothing beyond the draw box, so that where the box
// cuts through the data its face is lit as the surface it is. Reading the data
// clamped at the edge instead flattens the gradient within a voxel of the face,
// and each slice then meets the face lit differently: stripes. `edge`: the
// sample lies within a gradient step of a crop (else nothing is cropped there).
float edge_level(vec3 t, bool edge) { return edge && cropped(t) ? 0.0 : level(t); }
bool near_crop(vec3 t) {
  if (dot(reslice_plane.xyz, reslice_plane.xyz) > 0.0 || landmark_radius.x < 99.0) return true;
  vec3 reach = abs(gradient_x) + abs(gradient_y) + abs(gradient_z);
  vec3 lo = min(front_planes, back_planes), hi = max(front_planes, back_planes);
  return any(lessThan(t - reach, lo)) || any(greaterThan(t + reach, hi));
}

// Colour with opacity (per voxel) at one sample, and where its material lies:
// the position in a material map and which map (0: the data's, 1: the objects').
vec4 classify(vec3 t, out vec2 material_at) {
  vec2 data = texture(texdata, t).rg;
  float v = smooth_levels ? level(t) : data.r;
  vec4 colour = texture(texmap1, v);
  material_at = vec2(v, 0.0);
  if (object_labels) {
    float label = floor(data.g * 255.0 + 0.5);
    if (label > 0.0) {
      float at = (label + 0.5) / 256.0;
      vec4 object = texture(texmap2, at);
      colour = vec4(object.rgb, colour.a * object.a);
      material_at = vec2(at, 1.0);
    }
  } else {
    colour.a *= 1.0 - data.g; // the mask's hidden voxels (0 for a single channel)
  }
  return colour;
}
vec3 material_of(vec2 at) {
  if (!object_labels) return texture(texmat1, at.x).rgb;
  return at.y > 0.5 ? texture(texmat2, at.x).rgb : texture(texmat1, at.x).rgb;
}

// Diffuse light from the key light and the head light, the ambient term and a
// highlight, where the data's gradient is strong enough to define a surface.
// key_in, head_in and ambient_in are the light that reaches the sample: 1, 1 and
// the ambient level without radiant shadows. Where there is no surface, the
// sample keeps its colour, dimmed by the shadows it lies in.
vec3 shade(vec3 t, vec3 colour, vec2 material_at, float opacity, vec3 key_in, vec3 head_in, vec3 ambient_in) {
#ifdef RADIANT_SHADOWS
  vec3 flat_light = ambient_in + lighting.x * key_in + max(lighting.y, 0.0) * head_in;
#else
  vec3 flat_light = vec3(1.0);
#endif
  bool edge = near_crop(t);
  vec3 g = vec3(edge_level(t - gradient_x, edge) - edge_level(t + gradient_x, edge),
                edge_level(t - gradient_y, edge) - edge_level(t + gradient_y, edge),
                edge_level(t - gradient_z, edge) - edge_level(t + gradient_z, edge)) * 0.5;
  float strength = length(g);
  if (strength <= gradient_threshold || (no_shade_opaque != 0 && opacity >= 1.0)) return colour * flat_light;
  vec3 n = -g / strength; // out of the denser side
  vec3 l = light1_mv.w == 0.0 ? normalize(light1_mv.xyz) : normalize(light1_mv.xyz - eye_position);
  vec3 diffuse = lighting.x * max(dot(n, l), 0.0) * key_in + lighting.y * max(dot(n, light2_direction), 0.0) * head_in;
  vec3 h = normalize(l + vec3(0.0, 0.0, 1.0));
  vec3 material = material_of(material_at);
  float shininess = mix(80.0, 4.0, material.x) * (1.0 + 4.0 * wetness);
  vec3 highlight = lighting.z * (0.3 + wetness + material.y) * pow(max(dot(n, h), 0.0), shininess) * key_in;
  // Fade from unshaded to shaded over the threshold's width (narrower with clarity).
  float w = smoothstep(gradient_threshold, gradient_threshold * (2.0 - 0.8 * clamp(gradient_clarity, 0.0, 1.0)),
                       strength);
  // Ambient light is shut out by opaque data within `occlusion` voxels around.
  vec3 ambient = ambient_in;
  if (occluded_ambient) {
    float r = float(occlusion), shut = 0.0;
    shut += texture(texmap1, level(t + r * gradient_x)).a + texture(texmap1, level(t - r * gradient_x)).a;
    shut += texture(texmap1, level(t + r * gradient_y)).a + texture(texmap1, level(t - r * gradient_y)).a;
    shut += texture(texmap1, level(t + r * gradient_z)).a + texture(texmap1, level(t - r * gradient_z)).a;
    ambient *= 1.0 - 0.5 * shut / 6.0;
  }
  vec3 lit = max(colour * (ambient + diffuse) + highlight, vec3(0.0));
  return mix(colour * flat_light, lit, w);
}

// Where an eye-space point falls on the off-screen targets.
vec2 screen_of(vec3 eye) {
  vec4 c = proj_matrix * vec4(eye, 1.0);
  return c.xy / c.w * 0.5 + 0.5;
}

// The view ray from this slice to the next, in texture coordinates (longer as the
// slices tilt away from the viewer), cut into slice_steps samples, each covering
// slice_skip / (steps m_z) voxels of the ray.
float slab_mz() { return max(abs(normalize(pz).z), 1e-3); }
int slab_steps() { return max(int(slice_steps + 0.5), 1); }
float slab_thickness() { return slice_skip / (float(slab_steps()) * slab_mz()); }
// A fraction of a sample spacing that changes from pixel to pixel with no
// pattern at all: samples taken at the same depth over the whole picture would
// draw the slicing planes as bands where the data change, and an offset that
// follows any regular pattern (a gradient noise, a dither matrix) is drawn into
// an even cut face as a hatch and into a smooth skin as rings. An integer hash
// of the pixel gives white noise.
uint mix_bits(uint h) {
  h ^= h >> 16;
  h *= 0x7feb352du;
  h ^= h >> 15;
  h *= 0x846ca68bu;
  h ^= h >> 16;
  return h;
}
float jitter() {
  uvec2 p = uvec2(gl_FragCoord.xy);
  return float(mix_bits(p.x + mix_bits(p.y)) >> 8) * (1.0 / 16777216.0);
}
vec3 slab_sample(int i) {
  vec3 towards_viewer = -gradient_z * slice_skip / slab_mz();
  return tex_coord + towards_viewer * (0.5 - (float(i) + jitter()) / float(slab_steps()));
}
float sample_alpha(float a) { return 1.0 - pow(1.0 - clamp(a, 0.0, 1.0), slab_thickness()); }

// The key light let through by the slab of the slice before, sampled along the
// light's own path about where the light's ray crossed that slice: the next slice
// reads the light where the light's ray crosses, so only matter on that ray may
// dim it (beside an oblique face the view ray meets matter the light's ray never
// does). `towards_light` is the light's path from one slice to the one before it,
// in texture coordinates, and `lm` its slant to the slices. A slice's own slab
// thus dims the light from the slice after next on: the samples of an opaque
// surface within a slab of it all take the light that reached the surface, where
// its own matter would light them or not as the jitter placed them, a speckle of
// dark pixels. The samples sit at fixed places on the path, for the same reason.
float light_through(vec3 towards_light, float lm) {
  float through = 1.0;
  float thickness = slice_skip / (float(slab_steps()) * lm);
  for (int i = 0; i < slab_steps(); ++i) {
    vec3 t = tex_coord + towards_light * (1.5 - (float(i) + 0.5) / float(slab_steps()));
    if (cropped(t)) continue;
    vec2 material;
    through *= pow(1.0 - clamp(classify(t, material).a, 0.0, 1.0), thickness);
  }
  return through;
}

#ifndef RADIANT_SHADOWS
// One fragment per pixel on the face where its view ray leaves the draw box: the
// ray is marched back to where it enters, then sampled from the front, stopping
// at the opaque scene and once nearly no light gets through.
void cast_ray() {
  gl_FragDepth = gl_FragCoord.z;
  vec2 screen = gl_FragCoord.xy / vec2(textureSize(texdepth, 0));
  float stored_depth = texture(texdepth, screen).r;
  bool perspective = proj_matrix[2][3] != 0.0;
  vec3 d = perspective ? normalize(eye_position) : vec3(0.0, 0.0, -1.0); // away from the viewer
  // Texture offset of one voxel step towards the viewer.
  vec3 back = d.x * gradient_x + d.y * gradient_y + d.z * gradient_z;
  vec3 lo = min(front_planes, back_planes), hi = max(front_planes, back_planes);
  float n_max = 1e6;
  for (int a = 0; a < 3; ++a) {
    if (back[a] > 1e-9) n_max = min(n_max, (hi[a] - tex_coord[a]) / back[a]);
    else if (back[a] < -1e-9) n_max = min(n_max, (lo[a] - tex_coord[a]) / back[a]);
  }
  // Eye z, in voxel steps towards the viewer: e(n).z = eye_position.z - n h d.z.
  float dz = -voxel_size * d.z;
  float P22 = proj_matrix[2][2], P32 = proj_matrix[3][2], P23 = proj_matrix[2][3], P33 = proj_matrix[3][3];
  float near_z = (P32 + P33) / (-P23 - P22);
  if (dz > 0.0) n_max = min(n_max, (near_z - eye_position.z) / dz);
  float ndc = 2.0 * stored_depth - 1.0;
  float opaque_z = (P32 - ndc * P33) / (ndc * P23 - P22);
  float n_min = stored_depth < 1.0 && dz > 0.0 ? max((opaque_z - eye_position.z) / dz, 0.0) : 0.0;
  int steps = max(int(slice_steps + 0.5), 1);
  float spacing = slice_skip / float(steps); // voxels between samples
  vec3 key_in = vec3(1.0), head_in = vec3(1.0), ambient_in = vec3(lighting.w);
  vec3 colour = vec3(0.0);
  float through = 1.0;
  for (float n = n_max - jitter() * spacing; n > n_min; n -= spacing) {
    // The walk runs on through samples that show nothing at the cost of one read
    // each, and only the samples that show are lit: where pixels are worked on
    // together, the lighting then runs once for the samples they reach together,
    // not once for every step of the longest walk.
    vec3 t;
    vec2 material;
    vec4 c = vec4(0.0);
    for (; n > n_min; n -= spacing) {
      t = tex_coord + back * n;
      if (cropped(t)) continue;
      c = classify(t, material);
      if (c.a > 0.0) break;
    }
    if (c.a <= 0.0) break;
    float a = 1.0 - pow(1.0 - clamp(c.a, 0.0, 1.0), spacing);
    vec3 lit = shade(t, c.rgb, material, c.a, key_in, head_in, ambient_in);
    if (fwhm > 0.0 && light1_z > 0.0 && light1_mv.w != 0.0) {
      vec4 w = proj_matrix * vec4(eye_position - d * (voxel_size * n), 1.0);
      lit *= exp(-abs(0.5 + 0.5 * w.z / w.w - light1_z) / fwhm);
    }
    colour += through * a * lit;
    through *= 1.0 - a;
    if (through < 0.002) {
      through = 0.0;
      break;
    }
  }
  if (through >= 1.0) discard;
  fragment_colour = vec4(colour, through);
}
#endif

void main() {
#ifndef RADIANT_SHADOWS
  if (voxel_size > 0.0) {
    cast_ray();
    return;
  }
#endif
  vec2 screen = gl_FragCoord.xy / vec2(textureSize(texdepth, 0));
  float stored_depth = texture(texdepth, screen).r;
  bool behind = gl_FragCoord.z > stored_depth;
  gl_FragDepth = gl_FragCoord.z;
#ifdef RADIANT_SHADOWS
  // The depth targets carry the opaque scene's depth on from slice to slice: the
  // volume's own depth would stop the light behind it from travelling on.
  gl_FragDepth = stored_depth;
  // The slice drawn before lies s further along m; the lights reach this point
  // from where their rays crossed it.
  vec3 m = normalize(pz);
  float s = pz.z * m.z;
  vec3 l = light1_mv.w == 0.0 ? normalize(light1_mv.xyz) : normalize(light1_mv.xyz - eye_position);
  float lm = dot(l, m);
  bool key_follows = lm > 1e-3;  // the key light comes from the slice before
  bool head_follows = pz.z > 0.0; // the head light too (front to back)
  vec2 key_at = key_follows ? screen_of(eye_position + l * (s / lm)) : screen;
  vec2 head_at = head_follows ? screen_of(eye_position + vec3(0.0, 0.0, pz.z)) : screen;
  // The key light's path across the slab, in texture coordinates, taken no longer
  // than four times the view ray's.
  float key_lm = max(lm, abs(m.z) / 4.0);
  vec3 key_path = -(l.x * gradient_x + l.y * gradient_y + l.z * gradient_z) * slice_skip / key_lm;
  // Behind the opaque scene the lights are passed on as they were at this pixel:
  // read there, so that one read serves either case (a software driver reads both
  // sides of a branch).
  vec4 light1 = texture(texlight1, behind ? screen : key_at);
  vec4 light2 = texture(texlight2, behind ? screen : head_at);
#ifdef AMBIENT_SCATTER
  vec2 texel = 2.0 / vec2(textureSize(texlight3, 0));
  vec4 light3 = 0.4 * texture(texlight3, head_at) +
                0.15 * (texture(texlight3, head_at + vec2(texel.x, 0.0)) + texture(texlight3, head_at - vec2(texel.x, 0.0)) +
                        texture(texlight3, head_at + vec2(0.0, texel.y)) + texture(texlight3, head_at - vec2(0.0, texel.y)));
#endif
#ifdef OPAQUE_SHADOWS
  vec4 light4 = texture(texlight4, key_at);
  // Only opaque surfaces take the shadow (the backdrop lies at the back of the
  // depth range): the volume between the key light and the surface casts it,
  // in front of the surface when the light comes from the front, behind it
  // when the light comes from behind.
  bool onto_opaque = stored_depth < 0.9949 && key_follows;
#endif
  if (behind) {
    // Behind the opaque scene: nothing to add, and the light stays as it was at
    // this pixel (the surface in front keeps it from going further).
    fragment_colour = vec4(0.0, 0.0, 0.0, 1.0);
    fragment_data1 = light1;
    fragment_data2 = light2;
#ifdef AMBIENT_SCATTER
    fragment_data3 = texture(texlight3, screen);
#endif
#ifdef OPAQUE_SHADOWS
    fragment_data4 = onto_opaque && !head_follows ? vec4(light4.rgb * light_through(key_path, key_lm), light4.a)
                                                  : texture(texlight4, screen);
#endif
    return;
  }
  vec3 key_in = key_follows ? light1.rgb : vec3(0.0);
  // A near light falls off with distance.
  if (light1_mv.w != 0.0) {
    vec3 to_light = light1_mv.xyz - eye_position;
    key_in /= 1.0 + light1_mv.w * dot(to_light, to_light);
  }
  vec3 head_in = light2.rgb;
#ifdef AMBIENT_SCATTER
  vec3 ambient_in = light3.rgb;
#else
  vec3 ambient_in = vec3(lighting.w);
#endif
#else
  if (behind) discard;
  vec3 key_in = vec3(1.0), head_in = vec3(1.0), ambient_in = vec3(lighting.w);
#endif
  vec3 colour = vec3(0.0);
  float through = 1.0;
  bool sampled = false;
  // As the ray walk does, the slab is searched for the next sample that shows at
  // the cost of one read each, and only the samples found are lit: where pixels
  // are worked on together, a branch around the lighting does not spare it, and
  // most of a slab's samples show nothing. A slab no light gets through any more
  // adds nothing further.
  for (int i = 0; i < slab_steps() && through > 0.0; ++i) {
    vec3 t;
    vec2 material;
    vec4 c;
    float a = 0.0;
    for (; i < slab_steps(); ++i) {
      t = slab_sample(i);
      if (cropped(t)) continue;
      sampled = true;
      c = classify(t, material);
      a = sample_alpha(c.a);
      if (a > 0.0) break;
    }
    if (a <= 0.0) break;
    vec3 lit = shade(t, c.rgb, material, c.a, key_in, head_in, ambient_in);
    if (fwhm > 0.0 && light1_z > 0.0 && light1_mv.w != 0.0) lit *= exp(-abs(gl_FragCoord.z - light1_z) / fwhm);
    colour += through * a * lit;
    through *= 1.0 - a;
  }
#ifdef RADIANT_SHADOWS
  float key_through = key_follows ? light_through(key_path, key_lm) : 1.0;
  fragment_data1 = key_follows ? vec4(light1.rgb * key_through, 1.0) : light1; // read at this pixel then
  fragment_data2 = vec4(light2.rgb * (head_follows ? through : 1.0), light2.a);
#ifdef AMBIENT_SCATTER
  // Half of the ambient light the slab stops is scattered on.
  fragment_data3 = vec4(light3.rgb * (0.5 + 0.5 * through), light3.a);
#endif
#ifdef OPAQUE_SHADOWS
  fragment_data4 = onto_opaque && head_follows ? vec4(light4.rgb * key_through, light4.a) : texture(texlight4, screen);
#endif
#else
  if (!sampled) discard;
#endif
  // Premultiplied colour, and the light this slice lets through.
  fragment_colour = vec4(colour, through);
}
