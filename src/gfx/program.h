#pragma once
// A GLSL program: the device's own vertex stage with a fragment stage from source. Fragment
// sources read `in vec4 vColor; in vec2 vTex0; in vec2 vTex1;` and the samplers `Stage0`,
// `Stage1`, `Stage2` (texture units 0 to 2), and write `out vec4 FragColor`.

#include <memory>
#include <string>

namespace sq::gfx {

class Program {
 public:
  // Compiles and links; on failure returns null and leaves the compiler's messages in log.
  static std::unique_ptr<Program> Compile(const std::string& fragmentSource, std::string& log);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Set a uniform by name; false when the program has no such uniform.
  bool SetFloat(const std::string& name, float value) const;
  bool SetInt(const std::string& name, int value) const;

  unsigned Name() const { return name_; }

 private:
  explicit Program(unsigned name) : name_(name) {}
  // Runs set(location) with this program bound, then binds the previous one again.
  template <class Setter>
  bool SetUniform(const std::string& name, Setter set) const;
  unsigned name_;
};

}  // namespace sq::gfx
