#version 130
// Textured planes. The texture coordinates come in the attribute bound at location 1.
in vec3 position;
in vec2 normal;
uniform mat4 modelviewproj_matrix;
out vec2 tex_coord;

void main() {
  tex_coord = normal;
  gl_Position = modelviewproj_matrix * vec4(position, 1.0);
}
