#version 130
// A full-window pass: one quad in normalised device coordinates.
in vec2 position;

void main() { gl_Position = vec4(position, 0.0, 1.0); }
