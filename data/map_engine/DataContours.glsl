#version 330 core
// Contour lines over the data that DataInterpolation.glsl compiled with DATA_LEVELS drew for the
// view: stage 0 holds each pixel's place in the data range (0 to 1) in red and its coverage in
// alpha. The range is cut into $LEVELS - 1 equal bands at $LEVELS evenly spread levels; a covered pixel lies on a line
// when a covered point half the line's width away in one of eight directions falls in another
// band, so each crossing gets a line $WIDTH pixels wide, centred on it, in the line colour.
in vec4 vColor;
in vec2 vTex0;
uniform sampler2D Stage0;
uniform int texW;  // the size of stage 0 in pixels
uniform int texH;
out vec4 FragColor;

const float lineWidth = $WIDTH;
const vec3 lineColor = vec3($RED, $GREEN, $BLUE);
const float bands = max(float($LEVELS) - 1.0, 1.0);

// The band of a point; -1 where the data does not cover it.
float Band(vec2 uv) {
  // The pass blended the level over transparent black: red holds the level times the
  // coverage, alpha the coverage squared. Partly covered edges bound no band.
  vec4 data = texture(Stage0, uv);
  float coverage = sqrt(data.a);
  if (coverage < 0.95)
    return -1.0;
  return min(floor(data.r / coverage * bands), bands - 1.0);
}

void main() {
  float here = Band(vTex0);
  if (here < 0.0)
    discard;
  vec2 step = 0.5 * lineWidth / vec2(texW, texH);
  bool crossed = false;
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy) {
      if (dx == 0 && dy == 0)
        continue;
      float there = Band(vTex0 + normalize(vec2(dx, dy)) * step);
      crossed = crossed || (there >= 0.0 && there != here);
    }
  if (!crossed)
    discard;
  FragColor = vec4(lineColor, 1.0) * vColor;
}
