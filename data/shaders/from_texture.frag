#version 130
// Copies a colour texture and a depth texture into the current target. update_rgba
// 1 copies the colour; 2 turns an accumulation whose alpha is the light let through
// into a colour for blending one, one-minus-source-alpha over the view. With
// update_depth the fragment takes the stored depth.
uniform vec2 viewsize;
uniform int update_rgba;
uniform int update_depth;
uniform sampler2D texrgba;
uniform sampler2D texdepth;
out vec4 fragment_colour;

void main() {
  // Read where the pixel falls on the texture, so a texture of another size than
  // the target (the volume's smaller targets) is scaled; at equal sizes this is
  // one texel per pixel, read as it is.
  vec2 at = gl_FragCoord.xy / viewsize;
  vec4 c = update_rgba != 0 ? texture(texrgba, at) : vec4(0.0);
  fragment_colour = update_rgba == 2 ? vec4(c.rgb, 1.0 - c.a) : c;
  gl_FragDepth = update_depth != 0 ? texture(texdepth, at).r : gl_FragCoord.z;
}
