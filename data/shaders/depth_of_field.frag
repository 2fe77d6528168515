#version 130
// Blurs by distance from the depth in focus (zbias): each pixel's circle of
// confusion is its depth's distance from the focus scaled by zscale, as a fraction
// of filter_width. A pixel gathers the samples, every filter_inc pixels, whose own
// circle reaches it; samples behind it only within its own circle, so a sharp
// surface keeps its outline over a blurred background.
uniform int filter_width;
uniform int filter_inc;
uniform float zscale;
uniform float zbias;
uniform sampler2D texrgba;
uniform sampler2D texdepth;
out vec4 fragment_colour;

float reach(float depth) { return clamp(abs(depth - zbias) * zscale, 0.0, 1.0) * float(filter_width); }

void main() {
  vec2 size = vec2(textureSize(texrgba, 0));
  vec2 uv = gl_FragCoord.xy / size;
  float depth = texture(texdepth, uv).r;
  float own = reach(depth);
  int step = max(filter_inc, 1);
  int n = filter_width / step;
  vec4 sum = texture(texrgba, uv);
  float weight = 1.0;
  for (int j = -n; j <= n; ++j)
    for (int i = -n; i <= n; ++i) {
      if (i == 0 && j == 0) continue;
      vec2 o = vec2(float(i * step), float(j * step));
      float d = length(o);
      float at = texture(texdepth, uv + o / size).r;
      float r = at > depth ? min(own, reach(at)) : reach(at);
      if (d > r) continue;
      sum += texture(texrgba, uv + o / size);
      weight += 1.0;
    }
  fragment_colour = sum / weight;
}
