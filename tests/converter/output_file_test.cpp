// The output file of the console programs: a regular file appears whole on Commit or not at all;
// a named pipe or a device given as the output is written to and stays what it is.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "converter/output_file.h"
#include "converter/program_run.h"

namespace {

std::vector<std::string> FileNames(const std::filesystem::path& Folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(OutputFile, ReplacesARegularFileOnlyOnCommit) {
  sqtest::TempDir folder;
  const std::filesystem::path target = folder / "out.txt";
  std::ofstream(target) << "old";
  {
    sq::TOutputFile output(target);
    output.Write("abandoned");
  }
  EXPECT_EQ(sqtest::ReadWholeFile(target), "old");
  sq::TOutputFile output(target);
  output.Write("new text");
  output.Commit();
  EXPECT_EQ(sqtest::ReadWholeFile(target), "new text");
  EXPECT_EQ(FileNames(folder.path()), std::vector<std::string>{"out.txt"});
}

// Renaming a finished file over a named pipe would replace the pipe, as it would replace
// /dev/null given as the output; such a target is written to directly.
TEST(OutputFile, WritesIntoANamedPipeAndKeepsIt) {
  sqtest::TempDir folder;
  const std::filesystem::path pipe = folder / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const int reader = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);  // lets the writer open at once
  ASSERT_GE(reader, 0);
  sq::TOutputFile output(pipe);
  output.Write("through the pipe");
  output.Commit();

  char buffer[64] = {};
  const ssize_t count = read(reader, buffer, sizeof buffer - 1);
  close(reader);
  EXPECT_EQ(std::string(buffer, count > 0 ? std::size_t(count) : 0), "through the pipe");
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_EQ(FileNames(folder.path()), std::vector<std::string>{"pipe"});
}

}  // namespace
