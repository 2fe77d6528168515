#version 130
// The background as a lit far wall: brighter where the key light falls on it.
in vec3 eye_position;
uniform vec4 lighting;        // key, head, specular, ambient
uniform vec4 light1_position; // eye space; w 0 for a direction
uniform float radius;
uniform uint radiant_shadows;
uniform vec4 surface_diffuse;
uniform sampler2D texshadow;
out vec4 fragment_colour;

void main() {
  vec3 l = light1_position.w == 0.0 ? normalize(light1_position.xyz) : normalize(light1_position.xyz - eye_position);
  float fall = clamp(1.0 - length(eye_position.xy) / max(radius, 1e-6), 0.0, 1.0);
  float key = lighting.x * max(l.z, 0.0) * fall;
  if (radiant_shadows != 0u) key *= texture(texshadow, gl_FragCoord.xy / vec2(textureSize(texshadow, 0))).r;
  fragment_colour = vec4(surface_diffuse.rgb * (key + lighting.y + lighting.w), surface_diffuse.a);
}
