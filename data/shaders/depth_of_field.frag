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
  ivec2 size = textureSize(texrgba, 0);
  ivec2 at = ivec2(gl_FragCoord.xy);
  float depth = texelFetch(texdepth, clamp(at, ivec2(0), size - 1), 0).r;
  float own = reach(depth);
  int step = max(filter_inc, 1);
  int n = filter_width / step;
  vec4 sum = texelFetch(texrgba, clamp(at, ivec2(0), size - 1), 0);
  float weight = 1.0;
  // No circle is wider than filter_width, so each row stops at the last sample
  // that could lie within it.
  int reach2 = filter_width * filter_width;
  for (int j = -n; j <= n; ++j) {
    int m = n;
    while (m >= 0 && step * step * (m * m + j * j) > reach2)
      --m;
    for (int i = -m; i <= m; ++i) {
      if (i == 0 && j == 0) continue;
      ivec2 o = ivec2(i * step, j * step);
      ivec2 p = clamp(at + o, ivec2(0), size - 1);
      float d = length(vec2(o));
      float behind = texelFetch(texdepth, p, 0).r;
      float r = behind > depth ? min(own, reach(behind)) : reach(behind);
      if (d > r) continue;
      sum += texelFetch(texrgba, p, 0);
      weight += 1.0;
    }
  }
  fragment_colour = sum / weight;
}
