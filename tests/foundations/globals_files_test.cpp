/*
 * Checks the file, folder and environment helpers against real files in a temporary folder for
 * each test. Write and Bytes go round the helpers under test, so the exact bytes on disk can be
 * set up and compared. The helpers report failure in different ways, by EInOutError, by a false or
 * -1 result, or by an empty text, and the tests fix which one applies. Some tests change state of
 * the whole process, such as the environment, the working folder or a message hook.
 */
#include "foundations/globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "scoped_env.h"
#include "support/temp_dir.h"

namespace sq {
namespace {

namespace fs = std::filesystem;

// Returns the path so that a call can stand directly in the argument of the helper under test; the
// stream has closed by then.
std::string Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
  return path.string();
}

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(ReadTextFile, EndsEveryLineWithCrLf) {
  sqtest::TempDir dir;
  struct Case {
    const char* bytes;
    const char* text;
  };
  // LF, CR LF and a lone CR each end one line, and a last line without an end is given one. An
  // empty file has no line, so it stays empty.
  const Case cases[] = {
      {"one\ntwo", "one\r\ntwo\r\n"},
      {"one\r\ntwo\r\n", "one\r\ntwo\r\n"},
      {"one\rtwo\r", "one\r\ntwo\r\n"},
      {"a\n\nb\n", "a\r\n\r\nb\r\n"},
      {"", ""},
      {"\n", "\r\n"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadTextFile(Write(dir / "t.txt", c.bytes)), c.text) << c.bytes;
  // A missing file reads as empty text, but a path that cannot be read as a file, such as a
  // folder, raises.
  EXPECT_EQ(ReadTextFile((dir / "missing.txt").string()), "");
  EXPECT_THROW(ReadTextFile(dir.path().string()), EInOutError);
}

TEST(ReadTextFile, JoinsCrLfSplitAcrossBufferLoads) {
  sqtest::TempDir dir;
  // With 65535 characters first, the CR is the last byte of a 64 KiB block and the LF the first of
  // the next. Taken separately they would add an empty line.
  std::string first(65535, 'x');
  EXPECT_EQ(ReadTextFile(Write(dir / "t.txt", first + "\r\ny")), first + "\r\ny\r\n");
}

// Lines beyond the limit come cut, flagged, and the rest of them skipped; the plain read
// refuses them, so that no caller takes a line of unbounded length unawares.
TEST(TTextFile, LinesBeyondTheLimitAreCutAndFlagged) {
  sqtest::TempDir dir;
  const std::string file =
      Write(dir / "long.txt", "short\r\n" + std::string(100000, 'x') + "\rnext");
  TTextFile reader;
  reader.Open(file);
  reader.SetLineLimit(10);
  std::string line;
  // Starts as true so that the first read has to clear it.
  bool tooLong = true;
  ASSERT_TRUE(reader.ReadLine(line, tooLong));
  EXPECT_EQ(line, "short");
  EXPECT_FALSE(tooLong);
  ASSERT_TRUE(reader.ReadLine(line, tooLong));
  EXPECT_EQ(line, "xxxxxxxxxx");
  EXPECT_TRUE(tooLong);
  ASSERT_TRUE(reader.ReadLine(line, tooLong));
  EXPECT_EQ(line, "next");
  EXPECT_FALSE(tooLong);
  // The count covers bytes taken from the file, not characters returned: 7 for "short" and its CR
  // LF, 100001 for the long line and its CR, and 4 for "next".
  EXPECT_EQ(reader.Consumed(), 7u + 100001u + 4u);
  EXPECT_FALSE(reader.ReadLine(line, tooLong));

  TTextFile plain;
  plain.Open(file);
  plain.SetLineLimit(10);
  ASSERT_TRUE(plain.ReadLine(line));
  EXPECT_THROW(plain.ReadLine(line), EInOutError);
}

TEST(ReadTextFileLine, GivesTheLastLineOfAShorterFile) {
  sqtest::TempDir dir;
  std::string file = Write(dir / "t.txt", "first\nsecond\nthird\n");
  // Indexes start at 0, and one past the end gives the last line rather than an error.
  const std::pair<int, const char*> cases[] = {
      {0, "first"}, {1, "second"}, {2, "third"}, {5, "third"}};
  for (auto [index, expected] : cases) {
    std::string line;
    ReadTextFileLine(file, index, line);
    EXPECT_EQ(line, expected) << index;
  }
  std::string untouched = "before";
  // An empty file has no line to give and leaves the argument alone, so a caller must set it
  // beforehand to tell the difference.
  ReadTextFileLine(Write(dir / "empty.txt", ""), 0, untouched);
  EXPECT_EQ(untouched, "before");
  EXPECT_THROW(ReadTextFileLine((dir / "missing.txt").string(), 0, untouched), EInOutError);
}

TEST(WriteTextFile, WritesTheTextUnchanged) {
  sqtest::TempDir dir;
  WriteTextFile((dir / "w.txt").string(), "long text\r\nno end");
  // The second, shorter text must replace the first completely, and no line end is added to it.
  WriteTextFile((dir / "w.txt").string(), "a\r\nb");
  EXPECT_EQ(Bytes(dir / "w.txt"), "a\r\nb");
  EXPECT_THROW(WriteTextFile((dir / "no/such/folder/w.txt").string(), "x"), EInOutError);
}

TEST(AssignTextFileIfExists, OpensAnExistingFileOrTellsTheUser) {
  sqtest::TempDir dir;
  std::string shown;
  // The hook refers to a local variable, so it has to be removed before the test returns.
  GlobalsState.ShowMessageHook = [&](const std::string& message) { shown = message; };
  TTextFile file;
  std::string missing = (dir / "gone.txt").string();
  EXPECT_FALSE(AssignTextFileIfExists(file, missing, false));
  EXPECT_EQ(shown, "");
  EXPECT_FALSE(AssignTextFileIfExists(file, missing, true));
  EXPECT_EQ(shown, "File: \"" + missing + "\" not found.");
  ASSERT_TRUE(AssignTextFileIfExists(file, Write(dir / "here.txt", "line"), true));
  std::string line;
  EXPECT_TRUE(file.ReadLine(line));
  EXPECT_EQ(line, "line");
  // The last line has no line end, yet the end of the file is known straight after reading it.
  EXPECT_TRUE(file.Eof());
  GlobalsState.ShowMessageHook = nullptr;
}

TEST(FileSize, MissingIsMinusOne) {
  sqtest::TempDir dir;
  EXPECT_EQ(FileSizeByName((dir / "missing").string()), -1);
  EXPECT_EQ(FileSizeByName(Write(dir / "empty", "")), 0);
  EXPECT_EQ(FileSizeByName(Write(dir / "five", "12345")), 5);
  EXPECT_EQ(FileSizeByStream((dir / "missing").string()), -1);
  // Relies on the file written two checks earlier.
  EXPECT_EQ(FileSizeByStream((dir / "five").string()), 5);
  EXPECT_EQ(FileSizeByStream(dir.path().string()), -1);
}

TEST(Folders, ComeFromTheEnvironmentOrTheDefaults) {
  {
    sqtest::ScopedEnv data("STORMQUILL_DATA", std::nullopt);
    sqtest::ScopedEnv xdg("XDG_DATA_HOME", "/srv/share/");
    EXPECT_EQ(GetSpecialFolder(CSIDL_COMMON_APPDATA), "/srv/share");
    // The shared data folder gets the program's own subfolders added, and the result ends in
    // exactly one slash although the variable had one too.
    EXPECT_EQ(PerMachineDataFolder(), "/srv/share/StormquillV2/data/");
    EXPECT_EQ(GetSpecialFolder(0x1A), "");
  }
  {
    sqtest::ScopedEnv data("STORMQUILL_DATA", std::nullopt);
    sqtest::ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    sqtest::ScopedEnv home("HOME", "/home/tester");
    EXPECT_EQ(PerMachineDataFolder(), "/home/tester/.local/share/StormquillV2/data/");
  }
  {
    sqtest::ScopedEnv data("STORMQUILL_DATA", "/var/sq");
    // This variable names the data folder itself, so nothing but the closing slash is added.
    EXPECT_EQ(PerMachineDataFolder(), "/var/sq/");
  }
  {
    sqtest::ScopedEnv program("STORMQUILL_HOME", "/opt/sq/");
    EXPECT_EQ(ProgramFolder(), "/opt/sq");
  }
  sqtest::ScopedEnv program("STORMQUILL_HOME", std::nullopt);
  // Without the variable the folder is that of the running executable, which Linux gives as the
  // link /proc/self/exe.
  EXPECT_EQ(fs::path(ProgramFolder()), fs::read_symlink("/proc/self/exe").parent_path());
}

TEST(RestoreWorkingFolder, GoesToTheProgramFolder) {
  sqtest::TempDir dir;
  sqtest::ScopedEnv program("STORMQUILL_HOME", dir.path().string());
  // The working folder belongs to the whole process; it is put back at the end, before the
  // temporary folder it points to goes away.
  fs::path before = fs::current_path();
  GlobalsState.ShortDateFormat = "x";
  RestoreWorkingFolder();
  // The system reports the working folder with links resolved, so the expected path is resolved as
  // well.
  EXPECT_EQ(fs::current_path(), fs::canonical(dir.path()));
  EXPECT_EQ(GlobalsState.ShortDateFormat, "M/d/yyyy");
  EXPECT_EQ(GlobalsState.LongDateFormat, "dddd, MMMM dd, yyyy");
  fs::current_path(before);
}

TEST(DeleteFolder, DeletesTheTreeAndReportsFailure) {
  sqtest::TempDir dir;
  fs::create_directories(dir / "tree/sub");
  Write(dir / "tree/sub/f.txt", "x");
  EXPECT_TRUE(DeleteFolder((dir / "tree").string(), false));
  EXPECT_FALSE(fs::exists(dir / "tree"));
  fs::create_directories(dir / "tree2/sub");
  EXPECT_TRUE(DeleteFolder((dir / "tree2").string(), true));
  EXPECT_FALSE(fs::exists(dir / "tree2"));
  EXPECT_FALSE(DeleteFolder((dir / "missing").string(), false));
  // An empty path and the root are refused, also when the root is spelt "/tmp/../". These calls
  // rely on that refusal: without it, the test itself would try to delete the root.
  EXPECT_FALSE(DeleteFolder("", false));
  EXPECT_FALSE(DeleteFolder("/", true));
  EXPECT_FALSE(DeleteFolder("/tmp/../", true));
}

TEST(RecreateFolder, LeavesAnEmptyFolderWithItsParents) {
  sqtest::TempDir dir;
  fs::create_directories(dir / "a/old");
  Write(dir / "a/old/f.txt", "x");
  EXPECT_TRUE(RecreateFolder((dir / "a").string()));
  EXPECT_TRUE(fs::is_empty(dir / "a"));
  EXPECT_TRUE(RecreateFolder((dir / "new/deep/folder").string()));
  EXPECT_TRUE(fs::is_directory(dir / "new/deep/folder"));
  Write(dir / "file", "x");
  // A plain file stands where a parent folder is needed, so the folder cannot be made.
  EXPECT_FALSE(RecreateFolder((dir / "file/sub").string()));
  EXPECT_FALSE(RecreateFolder(""));
}

TEST(MarkLoopDownloaded, CreatesTheMarkerInTheLoopFolder) {
  sqtest::TempDir dir;
  sqtest::ScopedEnv data("STORMQUILL_DATA", dir.path().string());
  // The loop's folder must already exist; the marker call does not create it.
  EXPECT_THROW(MarkLoopDownloaded(3), EInOutError);
  fs::create_directories(dir / "map_cache/animations/loop3");
  Write(dir / "map_cache/animations/loop3/du", "old");
  MarkLoopDownloaded(3);
  // An older marker is emptied, not kept: its three bytes are gone.
  EXPECT_EQ(FileSizeByName((dir / "map_cache/animations/loop3/du").string()), 0);
}

std::vector<float> ReadFloats(const fs::path& path) {
  std::string bytes = Bytes(path);
  std::vector<float> values(bytes.size() / 4);
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::uint32_t bits = 0;
    // Puts the four bytes together from the highest down, so the file is read as little-endian
    // whatever the machine's own byte order.
    for (int b = 3; b >= 0; --b)
      bits = bits << 8 | static_cast<unsigned char>(bytes[i * 4 + b]);
    std::memcpy(&values[i], &bits, 4);
  }
  return values;
}

TEST(ConvertCsvToFloatPairs, WritesTheThirdAndFourthColumns) {
  sqtest::TempDir dir;
  std::string csv =
      Write(dir / "in.csv", "x,y,lat,lon\r\n1,1,35.5,-97.25\r\n2,2, 40 ,-100.5,extra\r\n");
  // The header line is skipped, spaces round a number are ignored, and a fifth column has no
  // effect.
  ConvertCsvToFloatPairs(csv, (dir / "out.dat").string());
  EXPECT_EQ(ReadFloats(dir / "out.dat"), (std::vector<float>{35.5f, -97.25f, 40.f, -100.5f}));
}

TEST(ConvertCsvToFloatPairs, BadInputRaisesAndKeepsWhatWasWritten) {
  sqtest::TempDir dir;
  std::string out = (dir / "out.dat").string();
  EXPECT_THROW(ConvertCsvToFloatPairs(Write(dir / "a.csv", "h\n1,1,2,3\n1,1,x,4\n1,1,5,6\n"), out),
               EConvertError);
  // The row before the bad one is kept, and the good row after it is not written.
  EXPECT_EQ(ReadFloats(out), (std::vector<float>{2, 3}));
  EXPECT_THROW(ConvertCsvToFloatPairs(Write(dir / "b.csv", "h\n1,1,2,3\n1,1,7\n"), out),
               EConvertError);
  EXPECT_EQ(ReadFloats(out), (std::vector<float>{2, 3}));
  EXPECT_THROW(ConvertCsvToFloatPairs((dir / "missing.csv").string(), out), EInOutError);
  // A missing source is noticed before the target is touched, so the earlier output survives.
  EXPECT_EQ(ReadFloats(out), (std::vector<float>{2, 3}));
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir.path()))
    names.push_back(entry.path().filename().string());
  // A directory iterator gives names in no fixed order, so they are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.csv", "b.csv", "out.dat"}))
      << "no unfinished output is left beside the target";
}

}  // namespace
}  // namespace sq
