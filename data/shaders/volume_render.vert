#version 130
// Volume slices: positions of a slice template in eye space, moved by the slice
// offset pz; their data texture coordinates in the attribute bound at location 1.
in vec3 position;
in vec3 normal;
uniform mat4 proj_matrix;
uniform vec3 pz;
out vec3 tex_coord;
out vec3 eye_position;

void main() {
  tex_coord = normal;
  eye_position = position + pz;
  gl_Position = proj_matrix * vec4(eye_position, 1.0);
}
