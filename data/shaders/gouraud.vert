#version 130
// Diffuse lighting evaluated per vertex. lighting = (key, head, specular, ambient).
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
uniform vec4 lighting;
uniform vec4 light1_position; // w 0: a direction in eye space; else a world point
uniform vec4 surface_diffuse;
out vec4 base_colour;
out float key_term;
out float other_term;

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
  vec4 eye = modelview_matrix * vec4(position, 1.0);
  vec3 n = normalize(mat3(modelview_matrix) * normal);
  // Two-sided: a normal facing away from the viewer is turned towards it, so the
  // side of a surface turned away from the light stays unlit.
  if (dot(n, -eye.xyz) < 0.0) n = -n;
  vec3 to_light = (modelview_matrix * vec4(light1_position.xyz, 1.0)).xyz - eye.xyz;
  vec3 l = light1_position.w == 0.0 ? normalize(light1_position.xyz) : normalize(to_light);
  float attenuation = light1_position.w > 1e-10 ? 1.0 / (1.0 + light1_position.w * dot(to_light, to_light)) : 1.0;
  key_term = lighting.x * max(dot(n, l), 0.0) * attenuation;
  other_term = lighting.y * abs(n.z) + lighting.w;
#ifdef VARYING_COL
  base_colour = colour;
#else
  base_colour = surface_diffuse;
#endif
  vec4 light = modelviewproj_matrix * vec4(light1_position.xyz, 1.0);
  gl_Position = place(modelviewproj_matrix * vec4(position, 1.0), light.xyz / light.w, light1_position.w);
}
