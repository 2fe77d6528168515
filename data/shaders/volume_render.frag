#version 130
in vec3 tex_coord;
in vec3 eye_position;
uniform int interpolation;
uniform float slice_skip;
uniform float slice_steps;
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

bool cropped(vec3 t) {
  vec3 lo = min(front_planes, back_planes), hi = max(front_planes, back_planes);
  if (any(lessThan(t, lo)) || any(greaterThan(t, hi))) return true;
  if (dot(reslice_plane.xyz, t) + reslice_plane.w < 0.0) return true;
  vec3 d = (t - landmark) / landmark_radius;
  return dot(d, d) < 1.0; // a negative radius keeps only the inside
}

void main() {
  vec2 screen = gl_FragCoord.xy / vec2(textureSize(texdepth, 0));
  if (gl_FragCoord.z > texture(texdepth, screen).r || cropped(tex_coord)) discard;
  vec4 data = texture(texdata, tex_coord);
  vec4 colour = alpha_is_object != 0 && data.g > 0.0 ? texture(texmap2, data.g) : texture(texmap1, data.r);
  vec3 material = alpha_is_object != 0 && data.g > 0.0 ? texture(texmat2, data.g).rgb : texture(texmat1, data.r).rgb;
  vec3 g = vec3(texture(texdata, tex_coord + gradient_x).r, texture(texdata, tex_coord + gradient_y).r,
                texture(texdata, tex_coord + gradient_z).r) - data.r;
  float strength = length(g);
  float shade = 1.0;
  if (strength > gradient_threshold && !(no_shade_opaque != 0 && colour.a >= 1.0)) {
    vec3 n = g / strength;
    vec3 l = light1_mv.w == 0.0 ? normalize(light1_mv.xyz) : normalize(light1_mv.xyz - eye_position);
    float key = lighting.x * abs(dot(n, l)) + lighting.y * abs(dot(n, light2_direction));
    float spec = lighting.z * pow(max(n.z, 0.0), mix(64.0, 4.0, material.x)) * (1.0 + wetness);
    shade = mix(1.0, key + lighting.w + spec, clamp(gradient_clarity, 0.0, 1.0));
  }
  float fade = fwhm > 0.0 ? exp(-abs(eye_position.z - light1_z) / fwhm) : 1.0;
  // Opacity per slice, corrected for the distance between slices.
  float alpha = 1.0 - pow(1.0 - clamp(colour.a, 0.0, 1.0), max(slice_skip * slice_steps, 1e-3));
  if (interpolation == 0 && occlusion != 0) alpha = min(alpha * 2.0, 1.0);
  vec3 lit = colour.rgb * shade * fade;
#ifdef RADIANT_SHADOWS
  vec4 light1 = texture(texlight1, screen);
  vec4 light2 = texture(texlight2, screen);
  lit *= light1.rgb;
  fragment_data1 = vec4(light1.rgb * (1.0 - alpha), 1.0);
  fragment_data2 = vec4(light2.rgb * (1.0 - alpha), 1.0);
#endif
#ifdef AMBIENT_SCATTER
  fragment_data3 = texture(texlight3, screen) * (1.0 - 0.5 * alpha);
#endif
#ifdef OPAQUE_SHADOWS
  fragment_data4 = alpha >= 1.0 ? vec4(0.0) : texture(texlight4, screen);
#endif
  fragment_colour = vec4(lit * alpha, alpha);
}
