#include "gfx/program.h"

#include <epoxy/gl.h>

#include <QCryptographicHash>

#include <bit>
#include <cstring>
#include <filesystem>

#include "foundations/record_files.h"

namespace sq::gfx {
namespace {

// The vertex stage of every program. Transform is world * view * projection in row-vector
// form; uploaded untransposed, GLSL reads it as its transpose, so Transform * v equals v * M.
// Rows are stored top first (y flipped), depth goes from Direct3D's 0..w to GL's -w..w, and
// positions move half a pixel so that pixel centres lie on whole screen coordinates as in
// Direct3D 9.
constexpr const char* kVertexSource = R"(#version 330 core
layout(location = 0) in vec3 Position;
layout(location = 1) in vec4 Color;
layout(location = 2) in vec2 Tex0;
layout(location = 3) in vec2 Tex1;
uniform mat4 Transform;
uniform vec2 PixelSize;
out vec4 vColor;
out vec2 vTex0;
out vec2 vTex1;
void main() {
  vec4 p = Transform * vec4(Position, 1.0);
  p.y = -p.y;
  p.xy += PixelSize * p.w;
  p.z = 2.0 * p.z - p.w;
  gl_Position = p;
  vColor = Color;
  vTex0 = Tex0;
  vTex1 = Tex1;
}
)";

bool CompileStage(GLuint Shader, const std::string& Source, std::string& Log) {
  const char* text = Source.c_str();
  glShaderSource(Shader, 1, &text, nullptr);
  glCompileShader(Shader);
  GLint ok = GL_FALSE, length = 0;
  glGetShaderiv(Shader, GL_COMPILE_STATUS, &ok);
  glGetShaderiv(Shader, GL_INFO_LOG_LENGTH, &length);
  if (ok == GL_TRUE)
    return true;
  std::string messages(static_cast<size_t>(length > 0 ? length : 0), '\0');
  if (length > 0)
    glGetShaderInfoLog(Shader, length, nullptr, messages.data());
  Log += messages.c_str();
  if (Log.empty())
    Log = "shader compilation failed";
  return false;
}

std::string& BinaryFolder() {
  static std::string folder;
  return folder;
}

// The kept binary's file for the program with this fragment stage on the current context's
// driver; empty when binaries are not kept or the driver cannot give them.
std::filesystem::path BinaryFile(const std::string& FragmentSource) {
  if (BinaryFolder().empty())
    return {};
  static const bool offered =
      epoxy_gl_version() >= 41 || epoxy_has_gl_extension("GL_ARB_get_program_binary");
  GLint formats = 0;
  if (offered)
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
  if (formats <= 0)
    return {};
  QCryptographicHash hash(QCryptographicHash::Sha1);
  for (GLenum part : {GL_VENDOR, GL_RENDERER, GL_VERSION}) {
    const auto* text = reinterpret_cast<const char*>(glGetString(part));
    hash.addData(QByteArrayView(text ? text : "", qsizetype(text ? std::strlen(text) + 1 : 1)));
  }
  hash.addData(QByteArrayView(kVertexSource, qsizetype(std::strlen(kVertexSource) + 1)));
  hash.addData(QByteArrayView(FragmentSource.data(), qsizetype(FragmentSource.size())));
  return std::filesystem::path(BinaryFolder()) / (hash.result().toHex().toStdString() + ".bin");
}

// A program made from the kept binary (its format's four bytes, then the driver's bytes); 0 when
// there is none or the driver refuses it (another driver's, or a damaged file).
GLuint LoadBinary(const std::filesystem::path& File) {
  std::optional<std::string> bytes;
  try {
    bytes = ReadWholeFile(File);
  } catch (const EInOutError&) {
    return 0;
  }
  GLenum format = 0;
  if (!bytes || bytes->size() <= sizeof format)
    return 0;
  std::memcpy(&format, bytes->data(), sizeof format);
  GLuint name = glCreateProgram();
  glProgramBinary(name, format, bytes->data() + sizeof format,
                  static_cast<GLsizei>(bytes->size() - sizeof format));
  GLint linked = GL_FALSE;
  glGetProgramiv(name, GL_LINK_STATUS, &linked);
  // A format the driver does not know is an error as well as a failed link.
  while (glGetError() != GL_NO_ERROR) {
  }
  if (linked == GL_TRUE)
    return name;
  glDeleteProgram(name);
  return 0;
}

// Programs whose sources carry settings (contour widths, colours, levels) come in as many
// versions as the settings took over the years: past this many files a new one is not kept.
constexpr std::size_t kMaxKeptBinaries = 64;

// True when File may be stored: it replaces a file kept before, or the folder has room.
bool RoomForBinary(const std::filesystem::path& File) {
  std::error_code unreadable;
  if (std::filesystem::exists(File, unreadable))
    return true;
  std::size_t kept = 0;
  for (std::filesystem::directory_iterator file(File.parent_path(), unreadable), end;
       !unreadable && file != end; file.increment(unreadable))
    if (++kept >= kMaxKeptBinaries)
      return false;
  return true;
}

// Keeps the linked program's binary; a job that cannot store it builds the program again next
// time.
void StoreBinary(GLuint Name, const std::filesystem::path& File) {
  if (!RoomForBinary(File))
    return;
  GLint length = 0;
  glGetProgramiv(Name, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0)
    return;
  GLenum format = 0;
  GLsizei written = 0;
  std::string bytes(sizeof format + std::size_t(length), '\0');
  glGetProgramBinary(Name, length, &written, &format, bytes.data() + sizeof format);
  if (written <= 0)
    return;
  bytes.resize(sizeof format + std::size_t(written));
  std::memcpy(bytes.data(), &format, sizeof format);
  try {
    ReplaceFile(File, bytes);
  } catch (const EInOutError&) {
  }
}

// Compiles both stages and links them; 0, with the messages in Log, when that fails.
GLuint CompileAndLink(const std::string& FragmentSource, bool Retrievable, std::string& Log) {
  GLuint vertex = glCreateShader(GL_VERTEX_SHADER);
  GLuint fragment = glCreateShader(GL_FRAGMENT_SHADER);
  const bool compiled =
      CompileStage(vertex, kVertexSource, Log) && CompileStage(fragment, FragmentSource, Log);
  GLuint name = 0;
  if (compiled) {
    name = glCreateProgram();
    glAttachShader(name, vertex);
    glAttachShader(name, fragment);
    if (Retrievable)
      glProgramParameteri(name, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glLinkProgram(name);
    GLint linked = GL_FALSE, length = 0;
    glGetProgramiv(name, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
      glGetProgramiv(name, GL_INFO_LOG_LENGTH, &length);
      std::string messages(static_cast<size_t>(length > 0 ? length : 0), '\0');
      if (length > 0)
        glGetProgramInfoLog(name, length, nullptr, messages.data());
      Log = messages.empty() ? "program link failed" : messages.c_str();
      glDeleteProgram(name);
      name = 0;
    }
  }
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  return name;
}

}  // namespace

void KeepProgramBinariesIn(const std::string& Folder) { BinaryFolder() = Folder; }

std::unique_ptr<Program> Program::Compile(const std::string& FragmentSource, std::string& Log) {
  Log.clear();
  const std::filesystem::path binary = BinaryFile(FragmentSource);
  GLuint name = binary.empty() ? 0 : LoadBinary(binary);
  if (name == 0) {
    name = CompileAndLink(FragmentSource, !binary.empty(), Log);
    if (name != 0 && !binary.empty())
      StoreBinary(name, binary);
  }
  if (name == 0)
    return nullptr;
  std::unique_ptr<Program> program(new Program(name));
  // The samplers read texture units 0 to 2 whatever the source calls first.
  for (int stage = 0; stage < 3; ++stage)
    program->SetInt("Stage" + std::to_string(stage), stage);
  return program;
}

Program::Program(unsigned Name) : name_(Name) {
  static std::uint64_t made = 0;
  id_ = ++made;
}

Program::~Program() { glDeleteProgram(name_); }

Program::Uniform& Program::Find(const std::string& Name) const {
  auto found = uniforms_.find(Name);
  if (found == uniforms_.end()) {
    Uniform uniform;
    uniform.location = glGetUniformLocation(name_, Name.c_str());
    found = uniforms_.emplace(Name, uniform).first;
  }
  return found->second;
}

int Program::Location(const std::string& Name) const { return Find(Name).location; }

template <class Setter>
void Program::Send(int Location, Setter Set) const {
  // Separate program objects (OpenGL 4.1) set a program's uniforms without binding it.
  static const bool direct =
      epoxy_gl_version() >= 41 || epoxy_has_gl_extension("GL_ARB_separate_shader_objects");
  if (direct) {
    Set(name_, Location, true);
    return;
  }
  GLint current = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &current);
  glUseProgram(name_);
  Set(name_, Location, false);
  glUseProgram(static_cast<GLuint>(current));
}

template <class Setter>
bool Program::SetValue(const std::string& Name, std::uint32_t Bits, Setter Set) const {
  Uniform& uniform = Find(Name);
  if (uniform.location < 0)
    return false;
  if (uniform.sent && uniform.bits == Bits)
    return true;
  Send(uniform.location, Set);
  uniform.sent = true;
  uniform.bits = Bits;
  return true;
}

bool Program::SetFloat(const std::string& Name, float Value) const {
  return SetValue(Name, std::bit_cast<std::uint32_t>(Value),
                  [Value](GLuint Handle, GLint Location, bool Direct) {
                    Direct ? glProgramUniform1f(Handle, Location, Value)
                           : glUniform1f(Location, Value);
                  });
}

bool Program::SetInt(const std::string& Name, int Value) const {
  return SetValue(Name, std::bit_cast<std::uint32_t>(Value),
                  [Value](GLuint Handle, GLint Location, bool Direct) {
                    Direct ? glProgramUniform1i(Handle, Location, Value)
                           : glUniform1i(Location, Value);
                  });
}

}  // namespace sq::gfx
