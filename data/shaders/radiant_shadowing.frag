#version 130
// The shadow's stages (effect_stages.glsl), and with OCCLUSION_STAGE an occlusion
// stage in the same pass: its value goes to fragment_data1 in the first stages, and
// into the alpha of the light in the last, where the surfaces read both from one
// texel.
// Built for one stage (STAGE), the other stages' code drops out: a driver that
// runs both sides of every branch would otherwise do all stages' work per pixel.
#ifdef STAGE
const int stage = STAGE;
#else
uniform int stage;
#endif
out vec4 fragment_colour;
#ifdef OCCLUSION_STAGE
out vec4 fragment_data1;
#endif

void main() {
  // The eye depth is read once for both effects' first stages.
  float depth = stage == 2 ? block_depth(texdepth1, ivec2(gl_FragCoord.xy)) : 1.0;
  vec4 light = shadow_stage(stage, depth);
#ifdef OCCLUSION_STAGE
  float value = occlusion_stage(OCCLUSION_STAGE, depth);
  if (OCCLUSION_STAGE >= 4) {
    fragment_colour = vec4(light.rgb, value);
  } else {
    fragment_colour = light;
    fragment_data1 = vec4(value, 0.0, 0.0, value);
  }
#else
  fragment_colour = light;
#endif
}
