#version 130
in vec3 ndc_position;
#ifdef VARYING_COL
in vec4 vertex_colour;
#else
uniform vec4 surface_colour;
#endif
uniform vec4 light1_ndc;
uniform int radial_depth;
out vec4 fragment_colour;

void main() {
  // Seen from a light at a finite position, depth is the distance from the light.
  if (radial_depth != 0)
    gl_FragDepth = clamp(0.5 * distance(ndc_position, light1_ndc.xyz / max(light1_ndc.w, 1e-6)), 0.0, 1.0);
  else
    gl_FragDepth = gl_FragCoord.z;
#ifdef VARYING_COL
  fragment_colour = vertex_colour;
#else
  fragment_colour = surface_colour;
#endif
}
