#version 330 core
// Data shading between two animation frames: the data levels of stage 0 (this frame, first
// texture coordinates) and stage 2 (the next frame, second texture coordinates) are blended by
// zCoefficient before the palette lookup of stage 1, as in DataSmoothing.glsl. Compiled with
// DATA_LEVELS defined, it writes the blended level's place between 0 and maxVal (0 to 1) in red,
// with the coverage in alpha, instead of its colour: the data the contour shader reads.
in vec4 vColor;
in vec2 vTex0;
in vec2 vTex1;
uniform sampler2D Stage0;
uniform sampler2D Stage1;
uniform sampler2D Stage2;
uniform float maxVal;
uniform float zCoefficient;
out vec4 FragColor;

void main() {
  vec4 data = mix(texture(Stage0, vTex0), texture(Stage2, vTex1), clamp(zCoefficient, 0.0, 1.0));
  float position = maxVal > 0.0 ? clamp(data.r * 255.0 / maxVal, 0.0, 1.0) : 0.0;
#ifdef DATA_LEVELS
  FragColor = vec4(position, 0.0, 0.0, data.a) * vColor;
#else
  vec4 color = texture(Stage1, vec2(position, 0.5));
  color.a *= data.a;
  FragColor = color * vColor;
#endif
}
