#version 130
// The occlusion's stages alone (effect_stages.glsl); the eye depth of stage 1 is
// texred2.
// Built for one stage (STAGE), the other stages' code drops out: a driver that
// runs both sides of every branch would otherwise do all stages' work per pixel.
#ifdef STAGE
const int stage = STAGE;
#else
uniform int stage;
#endif
out vec4 fragment_colour;

void main() {
  float depth = stage == 1 ? block_depth(texred2, ivec2(gl_FragCoord.xy)) : 1.0;
  float value = occlusion_stage(stage, depth);
  // In alpha too: with the shadow on, the last stage is written into the alpha of
  // the shadow's texture, which the surfaces then read both from.
  fragment_colour = vec4(value, 0.0, 0.0, value);
}
