#version 130
// Blurs each pixel over a width that grows with its distance from the focus.
uniform int filter_width;
uniform int filter_inc;
uniform float zscale;
uniform float zbias;
uniform sampler2D texrgba;
uniform sampler2D texdepth;
out vec4 fragment_colour;

void main() {
  vec2 size = vec2(textureSize(texrgba, 0));
  vec2 uv = gl_FragCoord.xy / size;
  float blur = clamp(abs(texture(texdepth, uv).r * zscale + zbias), 0.0, 1.0);
  int step = max(filter_inc, 1);
  vec4 sum = vec4(0.0);
  float weight = 0.0;
  for (int i = -filter_width; i <= filter_width; i += step) {
    float w = abs(float(i)) <= blur * float(filter_width) ? 1.0 : 0.0;
    sum += w * texture(texrgba, uv + vec2(float(i), 0.0) / size);
    weight += w;
  }
  fragment_colour = weight > 0.0 ? sum / weight : texture(texrgba, uv);
}
