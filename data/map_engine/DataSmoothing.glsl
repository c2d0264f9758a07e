#version 330 core
// Data shading of image layers: stage 0 holds the data level of each pixel in its red channel
// (0 to 255) and its coverage in alpha; stage 1 is the palette's 1024 x 1 lookup texture,
// sampled at the level divided by maxVal.
in vec4 vColor;
in vec2 vTex0;
in vec2 vTex1;
uniform sampler2D Stage0;
uniform sampler2D Stage1;
uniform float maxVal;
out vec4 FragColor;

void main() {
  vec4 data = texture(Stage0, vTex0);
  float position = maxVal > 0.0 ? clamp(data.r * 255.0 / maxVal, 0.0, 1.0) : 0.0;
  vec4 color = texture(Stage1, vec2(position, 0.5));
  color.a *= data.a;
  FragColor = color * vColor;
}
