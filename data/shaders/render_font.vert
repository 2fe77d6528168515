#version 130
// Text: positions arrive in normalised device coordinates, the atlas coordinates in
// the attribute bound at location 1.
in vec3 position;
in vec2 normal;
out vec2 tex_coord;

void main() {
  tex_coord = normal;
  gl_Position = vec4(position, 1.0);
}
