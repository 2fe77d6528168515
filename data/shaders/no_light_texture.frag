#version 130
in vec2 tex_coord;
uniform int depth_peeling;
uniform vec4 surface_colour;
uniform sampler2D texsurface;
uniform sampler2D texdepth0; // opaque scene depth
uniform sampler2D texdepth1; // previous peeled layer
out vec4 fragment_colour;

// The screen-sized textures hold one texel per pixel.
vec4 pixel(sampler2D s) { return texelFetch(s, clamp(ivec2(gl_FragCoord.xy), ivec2(0), textureSize(s, 0) - 1), 0); }

void main() {
  if (depth_peeling != 0) {
    if (gl_FragCoord.z >= pixel(texdepth0).r) discard;
    if (gl_FragCoord.z <= pixel(texdepth1).r) discard;
  }
  fragment_colour = texture(texsurface, tex_coord) * surface_colour;
  // Peeled layers are accumulated front to back: colour weighted by its opacity,
  // alpha the light let through.
  if (depth_peeling != 0) fragment_colour = vec4(fragment_colour.rgb * fragment_colour.a, 1.0 - fragment_colour.a);
}
