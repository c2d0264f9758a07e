#pragma once
// A GLSL program: the device's own vertex stage with a fragment stage from source. Fragment
// sources read `in vec4 vColor; in vec2 vTex0; in vec2 vTex1;` and the samplers `Stage0`,
// `Stage1`, `Stage2` (texture units 0 to 2), and write `out vec4 FragColor`.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

namespace sq::gfx {

// Linked programs are kept in Folder (empty: nowhere), each under a name drawn from its sources
// and the driver, and made again from there instead of from their sources. Making the first
// program from source builds the driver's whole GLSL front end, even where the driver's own
// shader cache then skips the compile; a program made from its kept binary needs none of it.
void KeepProgramBinariesIn(const std::string& Folder);

class Program {
public:
  // Compiles and links; on failure returns null and leaves the compiler's messages in log.
  static std::unique_ptr<Program> Compile(const std::string& FragmentSource, std::string& Log);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Set a uniform by name; false when the program has no such uniform. A value equal to the
  // one set last is not sent again.
  bool SetFloat(const std::string& Name, float Value) const;
  bool SetInt(const std::string& Name, int Value) const;
  // The uniform's location (looked up once per name), -1 when the program has none.
  int Location(const std::string& Name) const;

  unsigned Name() const { return name_; }
  // Unique among all programs ever made, unlike GL names, which come back after deletion.
  std::uint64_t Id() const { return id_; }

private:
  // A uniform's location and the bits of the value last sent to it.
  struct Uniform {
    int location = -1;
    bool sent = false;
    std::uint32_t bits = 0;
  };
  explicit Program(unsigned Name);
  Uniform& Find(const std::string& Name) const;
  // Runs set(location) on this program without disturbing the bound program.
  template <class Setter>
  void Send(int Location, Setter Set) const;
  // Sends the value (its bits given for the comparison with the last one) through set.
  template <class Setter>
  bool SetValue(const std::string& Name, std::uint32_t Bits, Setter Set) const;
  unsigned name_;
  std::uint64_t id_;
  mutable std::unordered_map<std::string, Uniform> uniforms_;
};

}  // namespace sq::gfx
