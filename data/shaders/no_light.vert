#version 130
// Unlit drawing in one colour (or per-vertex colours), from 3D or 2D positions.
in vec3 position;
#ifdef VARYING_COL
in vec4 colour;
out vec4 vertex_colour;
#endif
uniform mat4 modelviewproj_matrix;
out vec3 ndc_position;

void main() {
  gl_Position = modelviewproj_matrix * vec4(position, 1.0);
  ndc_position = gl_Position.xyz / gl_Position.w;
#ifdef VARYING_COL
  vertex_colour = colour;
#endif
}
