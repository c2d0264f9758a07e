/*
 * Checks that a regular target changes only at the commit, while a pipe or device is written in
 * place. The tests work in temporary folders of their own and look at the target's bytes, its kind
 * and the number of entries in the folder, where a leftover would show up.
 */
#include "foundations/output_file.h"

#include "foundations/globals.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <thread>

namespace sq {
namespace {

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::size_t EntriesIn(const std::filesystem::path& folder) {
  return std::size_t(std::distance(std::filesystem::directory_iterator(folder), {}));
}

TEST(OutputFile, CommitReplacesTheTargetWhole) {
  sqtest::TempDir dir;
  const auto target = dir / "out.txt";
  // The unnamed stream closes at the end of the statement, so "old" is on disk before the output
  // is opened.
  std::ofstream(target) << "old";
  {
    TOutputFile output(target);
    output.Write("new ");
    EXPECT_EQ(ReadAll(target), "old");  // nothing shows before the commit
    output.Write("text");
    output.Commit();
  }
  EXPECT_EQ(ReadAll(target), "new text");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(OutputFile, UncommittedOutputLeavesTheOldFileAndNoLeftovers) {
  sqtest::TempDir dir;
  const auto target = dir / "out.txt";
  std::ofstream(target) << "old";
  {
    TOutputFile output(target);
    output.Write("half");
  }
  // The block above has ended, so the destructor has run without a commit.
  EXPECT_EQ(ReadAll(target), "old");
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(OutputFile, MissingFolderFails) {
  sqtest::TempDir dir;
  EXPECT_THROW(TOutputFile(dir / "no/such/out.txt"), EInOutError);
}

TEST(OutputFile, ReplaceFileCreatesTheFolders) {
  sqtest::TempDir dir;
  ReplaceFile(dir / "a/b/list.dat", "abc");
  EXPECT_EQ(ReadAll(dir / "a/b/list.dat"), "abc");
}

// A named pipe or a device given as the target is written to, never replaced by a file.
TEST(OutputFile, NamedPipeIsWrittenToAndStaysAPipe) {
  sqtest::TempDir dir;
  const auto pipe = dir / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::string received;
  // Opening a pipe for reading waits for a writer and the reverse, so the reader needs its own
  // thread; received may be looked at only after the join.
  std::thread reader([&] { received = ReadAll(pipe); });
  ReplaceFile(pipe, "through the pipe");
  reader.join();
  EXPECT_EQ(received, "through the pipe");
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(OutputFile, DeviceIsWrittenToAndStaysADevice) {
  sqtest::TempDir dir;
  const auto device = dir / "null";  // a private twin of /dev/null
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
    GTEST_SKIP() << "creating a device needs root";
  ReplaceFile(device, "discarded");
  EXPECT_TRUE(std::filesystem::is_character_file(device));
  EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST(OutputFile, UnfinishedOutputsCanBeRemovedAfterACrash) {
  sqtest::TempDir dir;
  TOutputFile output(dir / "out.txt");
  output.Write("partial");
  // output is still open and uncommitted here, and its destructor runs only after its file has
  // been removed.
  RemoveUnfinishedOutputs();
  EXPECT_EQ(EntriesIn(dir.path()), 0u);
}

}  // namespace
}  // namespace sq
