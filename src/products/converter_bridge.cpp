#include "products/converter_bridge.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace sq {

std::filesystem::path ConverterFolder;

namespace {

// Each conversion is given two seconds, as the product builds wait on the main thread.
constexpr std::chrono::milliseconds kConverterTimeLimit{2000};
// The console text of a converter is a word or a usage line; more is never kept.
constexpr std::size_t kConsoleLimit = 64 * 1024;
const char kError[] = "Error";

struct ProgramRun {
  bool Succeeded = false;  // started, ended in time, exit status 0
  std::string Console;
};

class FileDescriptor {
public:
  explicit FileDescriptor(int Descriptor = -1) : descriptor_(Descriptor) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return descriptor_; }
  void Close() {
    if (descriptor_ >= 0) {
      close(descriptor_);
      descriptor_ = -1;
    }
  }

private:
  int descriptor_;
};

// Starts Arguments[0] with the rest as its arguments (no shell), collects its standard output
// and waits for its end; a program still running at the time limit is killed.
ProgramRun RunProgram(const std::vector<std::string>& Arguments, std::chrono::milliseconds Limit) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    return {};
  }
  FileDescriptor readEnd(ends[0]);
  FileDescriptor writeEnd(ends[1]);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDOUT_FILENO);
  std::vector<char*> argv;
  for (const std::string& argument : Arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawnError = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  writeEnd.Close();
  if (spawnError != 0) {
    return {};
  }

  ProgramRun run;
  const auto deadline = std::chrono::steady_clock::now() + Limit;
  bool outputOpen = true;
  int status = 0;
  bool ended = false;
  while (!ended) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return {};
    }
    if (outputOpen) {
      pollfd watch{readEnd.Get(), POLLIN, 0};
      if (poll(&watch, 1, int(std::min<long long>(left.count(), 10))) > 0) {
        char block[4096];
        const ssize_t count = read(readEnd.Get(), block, sizeof block);
        if (count > 0) {
          run.Console.append(block, std::min<std::size_t>(count, kConsoleLimit - run.Console.size()));
        } else {
          outputOpen = false;
        }
      }
    } else {
      usleep(5000);
    }
    ended = waitpid(child, &status, WNOHANG) == child;
  }
  if (outputOpen) {  // what the program wrote just before it ended
    pollfd watch{readEnd.Get(), POLLIN, 0};
    char block[4096];
    ssize_t count = 0;
    while (run.Console.size() < kConsoleLimit && poll(&watch, 1, 0) > 0 &&
           (count = read(readEnd.Get(), block, sizeof block)) > 0) {
      run.Console.append(block, std::min<std::size_t>(count, kConsoleLimit - run.Console.size()));
    }
  }
  run.Succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// The whole text of a file with CR LF after every line, whatever line ends it had.
std::string ReadLinesWithCrLf(const std::filesystem::path& File) {
  std::ifstream stream(File, std::ios::binary);
  const std::string raw{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  std::string text;
  text.reserve(raw.size() + raw.size() / 16);
  std::size_t start = 0;
  while (start < raw.size()) {
    const std::size_t end = raw.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      text.append(raw, start).append("\r\n");
      break;
    }
    text.append(raw, start, end - start).append("\r\n");
    start = end + (raw.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return text;
}

std::filesystem::path ConverterProgramFolder() {
  if (!ConverterFolder.empty()) {
    return ConverterFolder;
  }
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

std::string RunConverter(const char* Program, const std::string& InputFile,
                         const std::string& OutputFile) {
  const ProgramRun run =
      RunProgram({(ConverterProgramFolder() / Program).string(), InputFile, OutputFile}, kConverterTimeLimit);
  std::error_code error;
  const bool outputExists = std::filesystem::exists(OutputFile, error);
  std::string result = !run.Succeeded ? kError
                       : outputExists ? ReadLinesWithCrLf(OutputFile)
                                      : run.Console;
  if (outputExists) {
    std::filesystem::remove(OutputFile, error);
  }
  return result;
}

}  // namespace

std::string RunShapeConverter(const std::string& InputFile, const std::string& OutputFile) {
  return RunConverter("Vectorbarge", InputFile, OutputFile);
}

std::string RunTableConverter(const std::string& InputFile, const std::string& OutputFile) {
  return RunConverter("Tableferry", InputFile, OutputFile);
}

}  // namespace sq
