#version 130
// Volume slices: the points of a slice polygon in eye space and, in the attribute
// bound at location 1, their data texture coordinates. pz, the eye-space step to
// the next slice, is read by the fragment stage.
in vec3 position;
in vec3 normal;
uniform mat4 proj_matrix;
out vec3 tex_coord;
out vec3 eye_position;

void main() {
  tex_coord = normal;
  eye_position = position;
  gl_Position = proj_matrix * vec4(position, 1.0);
}
