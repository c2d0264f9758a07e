// Replays a fuzz target's corpus with the normal compiler, as an ordinary test: every file in
// the folders given (the seeds and the crash reproducers found so far) goes to
// LLVMFuzzerTestOneInput once, each in a child process of its own, so that one input that
// crashes cannot hide the others. The test fails when any child does not end normally, or when
// a folder holds no input at all.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* Argc, char*** Argv);

namespace {

std::vector<std::filesystem::path> InputsOf(const std::filesystem::path& Folder) {
  std::vector<std::filesystem::path> inputs;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(Folder, error))
    if (entry.is_regular_file())
      inputs.push_back(entry.path());
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

// Runs one input in a child; true when the child ended with status 0.
bool Replay(const std::filesystem::path& Input, int Argc, char** Argv) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0)
    return false;
  if (child == 0) {
    if (LLVMFuzzerInitialize)
      LLVMFuzzerInitialize(&Argc, &Argv);
    std::ifstream in(Input, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    std::exit(0);  // runs the exit handlers, which remove the target's temporary folder
  }
  int status = 0;
  if (waitpid(child, &status, 0) != child)
    return false;
  if (WIFSIGNALED(status))
    std::fprintf(stderr, "%s: ended by signal %d\n", Input.c_str(), WTERMSIG(status));
  else if (WEXITSTATUS(status) != 0)
    std::fprintf(stderr, "%s: exit status %d\n", Input.c_str(), WEXITSTATUS(status));
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FOLDER...\n", argv[0]);
    return 2;
  }
  int failed = 0, replayed = 0;
  for (int i = 1; i < argc; ++i) {
    const std::vector<std::filesystem::path> inputs = InputsOf(argv[i]);
    if (inputs.empty()) {
      std::fprintf(stderr, "%s: no inputs\n", argv[i]);
      ++failed;
    }
    for (const auto& input : inputs) {
      ++replayed;
      failed += Replay(input, argc, argv) ? 0 : 1;
    }
  }
  std::printf("%d inputs replayed, %d failed\n", replayed, failed);
  return failed == 0 ? 0 : 1;
}
