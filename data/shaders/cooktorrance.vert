#version 130
in vec3 position;
in vec3 normal;
#ifdef VARYING_COL
in vec4 colour;
#endif
uniform mat4 modelview_matrix;
uniform mat4 modelviewproj_matrix;
// Built for one setting (FIXED_RADIAL), the other's code drops out.
#ifdef FIXED_RADIAL
#define radial (FIXED_RADIAL != 0)
#else
uniform int radial_depth;
#define radial (radial_depth != 0)
#endif
uniform vec4 light1_position;
uniform vec4 surface_diffuse;
out vec3 eye_position;
out vec3 eye_normal;
out vec4 base_colour;

// Seen from a light at a landmark (radial_depth), the hemisphere about the light
// that the sign of `side` names is folded onto the map and the depth is the
// distance from the light; the other hemisphere is put beyond the far plane.
vec4 place(vec4 p, vec3 light, float side) {
  if (!radial) return p;
  vec3 d = p.xyz / p.w - light;
  float len = length(d);
  vec3 u = d / max(len, 1e-6);
  float s = side < 0.0 ? -1.0 : 1.0;
  if (s * u.z < -0.05) return vec4(0.0, 0.0, 2.0, 1.0);
  return vec4(u.xy / max(1.0 + s * u.z, 0.05), 2.0 * len / 3.5 - 1.0, 1.0);
}

void main() {
  eye_position = (modelview_matrix * vec4(position, 1.0)).xyz;
  eye_normal = mat3(modelview_matrix) * normal;
#ifdef VARYING_COL
  base_colour = colour;
#else
  base_colour = surface_diffuse;
#endif
  vec4 light = modelviewproj_matrix * vec4(light1_position.xyz, 1.0);
  gl_Position = place(modelviewproj_matrix * vec4(position, 1.0), light.xyz / light.w, light1_position.w);
}
