#version 130
in vec3 position;
in vec3 normal;
#ifdef VARYING_COL
in vec4 colour;
#endif
uniform mat4 modelview_matrix;
uniform mat4 modelviewproj_matrix;
uniform vec4 surface_diffuse;
out vec3 eye_position;
out vec3 eye_normal;
out vec4 base_colour;

void main() {
  eye_position = (modelview_matrix * vec4(position, 1.0)).xyz;
  eye_normal = mat3(modelview_matrix) * normal;
#ifdef VARYING_COL
  base_colour = colour;
#else
  base_colour = surface_diffuse;
#endif
  gl_Position = modelviewproj_matrix * vec4(position, 1.0);
}
