#version 130
in vec3 position;
uniform mat4 projection_matrix;
out vec3 eye_position;

void main() {
  eye_position = position;
  gl_Position = projection_matrix * vec4(position, 1.0);
}
