/*
 * Supplies text parsing, line-by-line file reading, folder and archive handling, user messages,
 * clock values and the running of outside programs. Failure shows in two ways: file reading,
 * extraction and number parsing throw EInOutError or EConvertError, while size, folder and process
 * calls report it in their return value. File output goes through TOutputFile and ends with
 * Commit, which an exception on the way skips. UnzipFiles combines the path, mask and folder
 * helpers and first changes the working folder of the whole process. Messages go to the hooks in
 * GlobalsState and fall back to standard error.
 */
#include "foundations/globals.h"

#include "foundations/output_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <exception>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

extern char** environ;

namespace sq {

namespace fs = std::filesystem;

// ---- Text ---------------------------------------------------------------------------------

TExplodeArray Explode(const std::string& Separator, const std::string& Text) {
  // The pieces borrow their characters from Text, so they are copied into strings that outlive it.
  const std::vector<std::string_view> pieces = ExplodeViews(Separator, Text);
  return TExplodeArray(pieces.begin(), pieces.end());
}

// Yields at least one piece and keeps empty ones: "a,,b" split at a comma gives "a", "" and "b",
// and an empty text gives one empty piece. The views are valid only as long as the storage behind
// Text.
std::vector<std::string_view> ExplodeViews(std::string_view Separator, std::string_view Text) {
  // An empty separator is found at the start position itself, so the loop below would never
  // advance.
  if (Separator.empty())
    return {Text};
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t found; (found = Text.find(Separator, start)) != std::string_view::npos;
       start = found + Separator.size())
    pieces.push_back(Text.substr(start, found - start));
  pieces.push_back(Text.substr(start));
  return pieces;
}

// Removes one pair of quotes, and only when both ends have one; inner quotes stay.
std::string StripQuotes(const std::string& Text) {
  if (Text.empty() || Text.front() != '"' || Text.back() != '"')
    return Text;
  // A lone quote is first and last character at once, and the length 1 - 2 would wrap round.
  if (Text.size() == 1)
    return "";
  return Text.substr(1, Text.size() - 2);
}

// Replaces runs of MaxRun spaces by one, then runs one shorter, down to two. Runs longer than
// MaxRun can keep more than one space: with MaxRun 3, five spaces become three, then two. A MaxRun
// below 2 returns the text unchanged.
std::string CollapseSpaces(const std::string& Text, int MaxRun) {
  std::string result = Text;
  for (int k = MaxRun; k >= 2; --k) {
    const std::string run(k, ' ');
    std::string next;
    std::size_t start = 0;
    for (std::size_t found; (found = result.find(run, start)) != std::string::npos;
         start = found + k)
      next += result.substr(start, found - start) + ' ';
    next += result.substr(start);
    result = std::move(next);
  }
  return result;
}

// Looks at the leading letters only, so https counts as well as http.
bool IsUrl(const std::string& Text) {
  return UpperCase(Text.substr(0, 4)) == "HTTP" || UpperCase(Text.substr(0, 3)) == "FTP";
}

namespace {

// Removes "." and ".." steps from a "/"-separated path; ".." never climbs above the start.
std::string RemoveDotSteps(const std::string& Path) {
  // The leading and trailing slashes are noted first, because Explode turns them into empty steps
  // that the loop drops. "/a/./b/../c/" becomes "/a/c/".
  bool rooted = !Path.empty() && Path.front() == '/';
  bool folder = !Path.empty() && Path.back() == '/';
  std::vector<std::string> steps;
  for (const std::string& step : Explode("/", Path)) {
    if (step.empty() || step == ".")
      continue;
    if (step == "..") {
      if (!steps.empty())
        steps.pop_back();
      continue;
    }
    steps.push_back(step);
  }
  std::string result = rooted ? "/" : "";
  for (std::size_t i = 0; i < steps.size(); ++i)
    result += (i ? "/" : "") + steps[i];
  // Without the test for steps, the path "/" would come back as "//".
  if (folder && !steps.empty())
    result += '/';
  return result;
}

}  // namespace

// Resolves Relative against the folder that holds BaseFile: "C:\data\a.txt" with "..\b.txt" gives
// "C:/b.txt". A Relative that is itself a URL comes back untouched, backslashes included.
std::string CombinePathOrUrl(const std::string& BaseFile, const std::string& Relative) {
  if (IsUrl(Relative))
    return Relative;
  std::string base = BaseFile, relative = Relative;
  std::replace(base.begin(), base.end(), '\\', '/');
  std::replace(relative.begin(), relative.end(), '\\', '/');
  // With no separator find_last_of gives npos, and npos + 1 wraps to 0, which leaves the folder
  // empty. The colon lets a bare drive such as "C:" count as a folder.
  std::string folder = base.substr(0, base.find_last_of("/:") + 1);
  if (!relative.empty() && relative.front() == '/' && !IsUrl(folder))
    return RemoveDotSteps(relative);

  std::string joined = folder + relative;
  // The scheme and host of a URL stay as they are; only its path is normalised.
  std::size_t pathStart = 0;
  if (IsUrl(joined)) {
    // Searching from three characters past the scheme skips its own slashes, so the path begins at
    // the first slash after the host. A URL with no such slash has no path to normalise.
    std::size_t scheme = joined.find("://");
    pathStart = scheme == std::string::npos ? 0 : joined.find('/', scheme + 3);
    if (pathStart == std::string::npos)
      return joined;
  }
  return joined.substr(0, pathStart) + RemoveDotSteps(joined.substr(pathStart));
}

// Only blank text counts as zero; anything else is left to StrToFloat, and an exception from it
// passes to the caller.
double StrToFloatOrZero(const std::string& Text) {
  return Trim(Text).empty() ? 0.0 : StrToFloat(Text);
}

std::int64_t StrToInt64OrZero(const std::string& Text) {
  return Trim(Text).empty() ? 0 : StrToInt64(Text);
}

// Index counts from 0. In "7/4/2024 12:30" index 2 selects "2024 12:30", which is cut at the space
// to give 2024. A missing or unreadable field gives 0.
int DateFieldOf(int Index, const std::string& DateText) {
  TExplodeArray pieces = Explode("/", DateText);
  if (Index < 0 || Index >= static_cast<int>(pieces.size()))
    return 0;
  std::string piece = pieces[Index];
  piece = piece.substr(0, piece.find(' '));
  int value = 0;
  return TryStrToInt(piece, value) ? value : 0;
}

// Four digits of latitude and four of longitude, both in hundredths of a degree, west positive.
// "35509750" gives latitude 35.50 and X -97.50.
TMapPoint ParseLatLonCode(const std::string& Code) {
  if (Code.size() != 8 ||
      !std::all_of(Code.begin(), Code.end(), [](char C) { return C >= '0' && C <= '9'; }))
    throw EConvertError("'" + Code + "' is not a position code");
  double latitude = StrToFloat(Code.substr(0, 4)) / 100;
  double longitude = StrToFloat(Code.substr(4, 4)) / 100;
  // Four digits cannot hold 100 degrees or more, so small values get the hundred back: "40001050"
  // reads 10.50 and becomes 110.50 west.
  if (longitude < 40)
    longitude += 100;
  return MakeMapPoint(-longitude, latitude, 0);
}

int ZeroIfAbove(int Value, int Limit) { return Value > Limit ? 0 : Value; }

std::string Trim(const std::string& Text) {
  // Control characters count as blank too. The unsigned cast keeps bytes from 128 up, as in UTF-8
  // text, from comparing as negative and being trimmed.
  auto blank = [](char C) { return static_cast<unsigned char>(C) <= ' '; };
  std::size_t first = 0, last = Text.size();
  while (first < last && blank(Text[first]))
    ++first;
  while (last > first && blank(Text[last - 1]))
    --last;
  return Text.substr(first, last - first);
}

std::string WithAllReplaced(std::string_view Text, std::string_view From, std::string_view To) {
  // An empty From would match at the same place for ever.
  if (From.empty())
    return std::string(Text);
  // One pass into one buffer: replacing in place would move the rest of the text once per
  // match, which a downloaded text with millions of matches turns into hours.
  std::string result;
  result.reserve(Text.size());
  std::size_t copied = 0;
  // The search resumes after the match in the source text, so a To that contains From is not
  // replaced again.
  for (std::size_t at = Text.find(From); at != std::string_view::npos;
       at = Text.find(From, copied)) {
    result.append(Text.substr(copied, at - copied)).append(To);
    copied = at + From.size();
  }
  return result.append(Text.substr(copied));
}

bool ContainsNoCase(const std::string& Text, const std::string& Part) {
  return UpperCase(Text).find(UpperCase(Part)) != std::string::npos;
}

// Runs of white space separate as one, so unlike Explode this gives no empty pieces.
std::vector<std::string> BlankSeparated(std::string_view Text) {
  std::vector<std::string> pieces;
  std::istringstream in{std::string(Text)};
  for (std::string piece; in >> piece;)
    pieces.push_back(std::move(piece));
  return pieces;
}

// Pads 7 to "07" and leaves longer numbers uncut; the value is expected to be zero or more.
std::string TwoDigits(long long Value) { return (Value < 10 ? "0" : "") + std::to_string(Value); }

// Changes only the letters a to z and keeps the length, so an offset found in the result is valid
// in the original text. PreformattedPart depends on that.
std::string UpperCase(const std::string& Text) {
  std::string result = Text;
  for (char& c : result)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return result;
}

std::string LowerCase(const std::string& Text) {
  std::string result = Text;
  for (char& c : result)
    if (c >= 'A' && c <= 'Z')
      c = static_cast<char>(c - 'A' + 'a');
  return result;
}

bool SameText(const std::string& A, const std::string& B) {
  return A.size() == B.size() && UpperCase(A) == UpperCase(B);
}

std::string MonthAbbreviation(int N) {
  static const std::array<const char*, 12> names = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  return N >= 1 && N <= 12 ? names[N - 1] : "";
}

// Day 1 is Sunday; a number outside 1 to 7 gives an empty text.
std::string DayAbbreviation(int N) {
  static const std::array<const char*, 7> names = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  return N >= 1 && N <= 7 ? names[N - 1] : "";
}

// ---- Text files -----------------------------------------------------------------------------

namespace {

std::string SystemErrorText(const std::string& Action, const std::string& FileName, int Error) {
  return Action + " \"" + FileName + "\": " + std::strerror(Error);
}

struct FileCloser {
  void operator()(std::FILE* F) const { std::fclose(F); }
};
using TFileHandle = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

TTextFile::~TTextFile() { Close(); }

// The assignment closes this object first, so file_ must already be null when the body runs.
TTextFile::TTextFile(TTextFile&& Other) noexcept { *this = std::move(Other); }

TTextFile& TTextFile::operator=(TTextFile&& Other) noexcept {
  if (this != &Other) {
    Close();
    // The handle, buffer and offsets move together, since the offsets index that buffer. Other is
    // left without a file and with nothing buffered, so reading it reports the end.
    file_ = std::exchange(Other.file_, nullptr);
    name_ = std::move(Other.name_);
    buffer_ = std::move(Other.buffer_);
    position_ = std::exchange(Other.position_, 0);
    length_ = std::exchange(Other.length_, 0);
    lineLimit_ = Other.lineLimit_;
    consumed_ = std::exchange(Other.consumed_, 0);
  }
  return *this;
}

// Closes the previous file first, so a failed open leaves the object closed rather than on the old
// file.
void TTextFile::Open(const std::string& FileName) {
  Close();
  std::FILE* file = std::fopen(FileName.c_str(), "rb");
  if (!file)
    throw EInOutError(SystemErrorText("Cannot open", FileName, errno));
  file_ = file;
  name_ = FileName;
  buffer_.resize(1 << 16);
  position_ = length_ = 0;
  consumed_ = 0;
}

void TTextFile::Close() {
  if (file_)
    std::fclose(file_);
  file_ = nullptr;
  position_ = length_ = 0;
}

// Loads more only once the buffered bytes are used up. False means the end of the file or no open
// file.
bool TTextFile::Fill() {
  if (position_ < length_)
    return true;
  if (!file_)
    return false;
  length_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  position_ = 0;
  // fread gives 0 both at the end and on failure; only ferror tells them apart.
  if (length_ == 0 && std::ferror(file_))
    throw EInOutError(SystemErrorText("Cannot read", name_, errno));
  return length_ > 0;
}

bool TTextFile::Eof() { return !Fill(); }

// Line changes only on success. An overlong line has already been consumed when the exception is
// thrown, so the next call goes on with the line after it.
bool TTextFile::ReadLine(std::string& Line) {
  bool tooLong = false;
  std::string line;
  if (!ReadLine(line, tooLong))
    return false;
  if (tooLong)
    throw EInOutError("Line too long in \"" + name_ + "\"");
  Line = std::move(line);
  return true;
}

bool TTextFile::ReadLine(std::string& Line, bool& TooLong) {
  TooLong = false;
  // Tested before any line is begun, so a file ending in a line end does not yield an extra empty
  // line.
  if (!Fill())
    return false;
  std::string line;
  while (Fill()) {
    const char* start = buffer_.data() + position_;
    const char* end = buffer_.data() + length_;
    const char* stop = std::find_if(start, end, [](char C) { return C == '\n' || C == '\r'; });
    const auto count = static_cast<std::size_t>(stop - start);
    // The min keeps the unsigned subtraction from wrapping. With a limit of 10, 8 characters held
    // and 5 more found, room is 2: two are kept, TooLong is set, and all five are still skipped in
    // the file.
    const std::size_t room = lineLimit_ - std::min(lineLimit_, line.size());
    line.append(start, std::min(count, room));
    TooLong = TooLong || count > room;
    Advance(count);
    // No line end in this load: the line continues in the next one, or ends with the file.
    if (stop == end)
      continue;
    const char terminator = *stop;
    Advance(1);
    // CR LF is one line end, even when the LF lies in the next buffer load.
    if (terminator == '\r' && Fill() && buffer_[position_] == '\n')
      Advance(1);
    break;
  }
  Line = std::move(line);
  return true;
}

// A missing file gives an empty text. Line ends of every kind come out as CR LF, and the last line
// gets one even if the file had none.
std::string ReadTextFile(const std::string& FileName) {
  std::error_code error;
  if (!fs::exists(FileName, error))
    return "";
  TTextFile file;
  file.Open(FileName);
  std::string text, line;
  // Room for the whole file and a line end more per 32 bytes, so that a large file is not moved
  // to ever larger buffers as it grows.
  const std::uintmax_t size = fs::file_size(FileName, error);
  // A file of 3200 bytes reserves 3302. The estimate only saves copying; text with shorter lines
  // still grows as needed.
  if (!error)
    text.reserve(std::size_t(size + size / 32 + 2));
  while (file.ReadLine(line)) {
    text += line;
    text += "\r\n";
  }
  return text;
}

// LineIndex counts from 0. If the file is shorter, Line ends up as its last line; an empty file or
// a negative index leaves it unchanged.
void ReadTextFileLine(const std::string& FileName, int LineIndex, std::string& Line) {
  TTextFile file;
  file.Open(FileName);
  std::string line;
  for (int index = 0; index <= LineIndex && file.ReadLine(line); ++index)
    Line = line;
}

void WriteTextFile(const std::string& FileName, const std::string& Text) {
  TOutputFile file(FileName);
  file.Write(Text);
  file.Commit();
}

// The parameter hides the function ShowError in this body. When the result is false, F is as it
// was before the call.
bool AssignTextFileIfExists(TTextFile& F, const std::string& FileName, bool ShowError) {
  std::error_code error;
  if (fs::is_regular_file(FileName, error)) {
    F.Open(FileName);
    return true;
  }
  if (ShowError) {
    ShowMessage("File: \"" + FileName + "\" not found.");
  }
  return false;
}

// Gives -1 when the path cannot be examined and 0 when it names something other than a regular
// file, such as a folder.
std::int64_t FileSizeByName(const std::string& FileName) {
  struct stat info {};
  if (FileName.empty() || ::stat(FileName.c_str(), &info) != 0)
    return -1;
  return S_ISREG(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : 0;
}

// Stricter than FileSizeByName: the file must also open for reading, and a folder or a size beyond
// 32 bits gives -1.
std::int32_t FileSizeByStream(const std::string& FileName) {
  std::FILE* raw = std::fopen(FileName.c_str(), "rb");
  if (!raw)
    return -1;
  TFileHandle file(raw);
  struct stat info {};
  if (::fstat(::fileno(raw), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > INT32_MAX)
    return -1;
  return static_cast<std::int32_t>(info.st_size);
}

// ---- Folders --------------------------------------------------------------------------------

namespace {

std::string EnvironmentValue(const char* Name) {
  const char* value = std::getenv(Name);
  return value ? value : "";
}

std::string WithoutTrailingSlash(std::string Path) {
  // Stops at one character so that the root "/" survives.
  while (Path.size() > 1 && Path.back() == '/')
    Path.pop_back();
  return Path;
}

// A folder that must never be deleted as a whole: empty, or the root of the file system.
bool IsUnsafeToDelete(const std::string& Folder) {
  if (Trim(Folder).empty())
    return true;
  std::error_code error;
  // Normalising first reveals the root in a path such as "/tmp/..". A path that cannot be resolved
  // counts as unsafe too.
  fs::path full = fs::absolute(Folder, error).lexically_normal();
  return error || full == full.root_path();
}

}  // namespace

// Only CSIDL_COMMON_APPDATA is served. XDG_DATA_HOME comes first if absolute, then HOME, then the
// home folder in the user database; the last two get "/.local/share" appended.
std::string GetSpecialFolder(int CSIDL) {
  if (CSIDL != CSIDL_COMMON_APPDATA)
    return "";
  std::string dataHome = EnvironmentValue("XDG_DATA_HOME");
  if (!dataHome.empty() && dataHome.front() == '/')
    return WithoutTrailingSlash(dataHome);
  std::string home = EnvironmentValue("HOME");
  if (home.empty()) {
    struct passwd entry {
    }, *found = nullptr;
    char buffer[4096];
    // The strings in entry point into buffer, so the folder is copied into home before buffer goes
    // out of scope.
    if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) == 0 && found)
      home = found->pw_dir;
  }
  return home.empty() ? "" : WithoutTrailingSlash(home) + "/.local/share";
}

// The result ends with a slash, so callers append relative names directly, as MarkLoopDownloaded
// does.
std::string PerMachineDataFolder() {
  std::string folder = EnvironmentValue("STORMQUILL_DATA");
  if (folder.empty())
    folder = GetSpecialFolder(CSIDL_COMMON_APPDATA) + "/StormquillV2/data";
  return WithoutTrailingSlash(folder) + "/";
}

// STORMQUILL_HOME wins; otherwise it is the folder of the running executable, read from the Linux
// link /proc/self/exe, and failing that the current folder.
std::string ProgramFolder() {
  std::string folder = EnvironmentValue("STORMQUILL_HOME");
  if (folder.empty()) {
    std::error_code error;
    fs::path program = fs::read_symlink("/proc/self/exe", error);
    folder = error ? fs::current_path(error).string() : program.parent_path().string();
  }
  return WithoutTrailingSlash(folder);
}

bool DeleteFolder(const std::string& Folder, bool EmptyFirst) {
  if (IsUnsafeToDelete(Folder))
    return false;
  std::error_code error;
  if (!fs::is_directory(Folder, error))
    return false;
  // With no recycle bin every deletion is for good, so emptying first changes nothing.
  fs::remove_all(Folder, error);
  return !error;
}

// The result tells whether the folder exists at the end, not whether everything old in it was
// removed.
bool RecreateFolder(const std::string& Folder) {
  if (IsUnsafeToDelete(Folder))
    return false;
  std::error_code error;
  fs::remove_all(Folder, error);
  fs::create_directories(Folder, error);
  return fs::is_directory(Folder, error);
}

// Both slashes are among the refused characters, so an accepted name has no folder part.
bool IsValidFileName(const std::string& Name) {
  return !Trim(Name).empty() && Name.find_first_of("\"*/:<>?\\|") == std::string::npos;
}

TGlobalsState GlobalsState;

void ResetGlobalsState() { GlobalsState = {}; }

// The working folder belongs to the process, so this changes how relative paths resolve on every
// thread. A failed change is ignored, and the date formats are set regardless.
void RestoreWorkingFolder() {
  std::error_code error;
  fs::current_path(ProgramFolder(), error);
  GlobalsState.ShortDateFormat = "M/d/yyyy";
  GlobalsState.LongDateFormat = "dddd, MMMM dd, yyyy";
}

namespace {

// A Windows file mask ("*" any run, "?" any one character), letter case ignored.
bool MatchesMask(const std::string& Name, const std::string& Mask) {
  std::string name = UpperCase(Name), mask = UpperCase(Mask);
  std::size_t n = 0, m = 0, starMask = std::string::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
      ++n, ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      // At first the star takes nothing; its place and the current name position are kept for a
      // later retry.
      starMask = m++;
      starName = n;
    } else if (starMask != std::string::npos) {
      // On a mismatch the last star takes one character more and matching resumes behind it. For
      // "a.b.txt" and "*.txt" the first dot matches, "b" fails against "t", and the star grows
      // until the second dot fits. Earlier stars need no second try.
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  // Stars left over match an empty run, so "a*" accepts "a".
  while (m < mask.size() && mask[m] == '*')
    ++m;
  return m == mask.size();
}

// The file name of an archive entry, or "" when the entry is a folder or its name could lead
// outside the target folder (absolute, a drive, or a ".." step).
std::string SafeEntryFileName(std::string EntryName) {
  // Backslashes are turned first so that the checks below see ".." steps written in either style.
  std::replace(EntryName.begin(), EntryName.end(), '\\', '/');
  if (EntryName.empty() || EntryName.front() == '/' || EntryName.find(':') != std::string::npos)
    return "";
  for (const std::string& step : Explode("/", EntryName))
    if (step == "..")
      return "";
  // Only the part after the last slash is kept: "data/x/a.csv" gives "a.csv" and the folder entry
  // "data/" gives "".
  std::string name = EntryName.substr(EntryName.rfind('/') + 1);
  return name == "." ? "" : name;
}

struct ZipCloser {
  void operator()(zip_t* Archive) const { zip_discard(Archive); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* File) const { zip_fclose(File); }
};

// Writes one entry to Target as a whole file, so a failed extraction never leaves a partial
// file under the real name. Returns the bytes written.
std::uint64_t ExtractEntry(zip_t* Archive, zip_uint64_t Index, const fs::path& Target,
                           std::uint64_t MaxBytes) {
  zip_stat_t stat;
  // The declared size is used only if the archive supplies it, and refuses a large entry before
  // any unpacking. The running count below covers entries with no declared size or one that is too
  // small.
  if (zip_stat_index(Archive, Index, 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) &&
      stat.size > MaxBytes)
    throw EInOutError("Archive entry too large: " + Target.filename().string());
  std::unique_ptr<zip_file_t, ZipFileCloser> entry(zip_fopen_index(Archive, Index, 0));
  if (!entry)
    throw EInOutError("Cannot read archive entry: " + std::string(zip_strerror(Archive)));
  TOutputFile out(Target);
  std::uint64_t written = 0;
  std::vector<char> buffer(1 << 16);
  for (zip_int64_t got; (got = zip_fread(entry.get(), buffer.data(), buffer.size())) != 0;) {
    if (got < 0)
      throw EInOutError("Damaged archive entry: " + Target.filename().string());
    // Counted before writing, so the chunk that crosses the limit is not written.
    written += static_cast<std::uint64_t>(got);
    if (written > MaxBytes)
      throw EInOutError("Archive entry too large: " + Target.filename().string());
    out.Write(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
  }
  // Reached only after the entry was read to its end; each error above throws past it.
  out.Commit();
  return written;
}

}  // namespace

namespace {

// A private folder beside Target's folder (so on the same file system) that an extraction fills
// before anything of it reaches Target; removed with what it still holds when it goes.
class TStagingFolder {
public:
  // For "cache/lsr" the folder is named "cache/lsr.unzip-" plus six characters that mkdtemp fills
  // in place. The parent folder must exist.
  explicit TStagingFolder(const fs::path& Folder) {
    std::string pattern = Folder.string() + ".unzip-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
      throw EInOutError("Cannot create a folder beside " + Folder.string() + ": " +
                        std::strerror(errno));
    path_ = pattern;
  }
  ~TStagingFolder() {
    // The error_code form does not throw for file system errors, which matters when the destructor
    // runs while another exception is passing.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  // A copy would delete the same folder a second time, possibly while the first is still in use.
  TStagingFolder(const TStagingFolder&) = delete;
  TStagingFolder& operator=(const TStagingFolder&) = delete;
  const fs::path& Path() const { return path_; }

private:
  fs::path path_;
};

}  // namespace

// Extracts the entries whose names match Masks, without their archive folders, and returns the
// full paths written. A missing archive gives an empty list; an unreadable one, a broken limit or
// a failed write throws.
std::vector<std::string> UnzipFiles(const std::string& ArchiveFile, const std::string& Folder,
                                    const std::string& Masks, std::string& FirstName,
                                    bool WipeFirst, const TUnzipLimits& Limits) {
  FirstName.clear();
  // Must come before the two absolute calls, which resolve relative paths against the working
  // folder.
  RestoreWorkingFolder();
  std::error_code error;
  fs::path archivePath = fs::absolute(ArchiveFile, error);
  fs::path folder = fs::absolute(Folder, error).lexically_normal();
  // With the trailing slash kept, the staging folder would be created inside the target and be
  // wiped along with it.
  if (!folder.has_filename())  // "cache/lsr/" names the folder "cache/lsr"
    folder = folder.parent_path();
  if (!fs::is_regular_file(archivePath, error))
    return {};

  int openError = 0;
  std::unique_ptr<zip_t, ZipCloser> archive(zip_open(archivePath.c_str(), ZIP_RDONLY, &openError));
  if (!archive)
    throw EInOutError("Cannot open archive \"" + ArchiveFile + "\" (libzip error " +
                      std::to_string(openError) + ")");
  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  // The sign is tested before the cast, which would turn -1 into a huge count.
  if (count < 0 || static_cast<std::uint64_t>(count) > Limits.MaxEntries)
    throw EInOutError("Archive \"" + ArchiveFile + "\" holds too many entries");

  // The entries go to a staging folder first: an archive refused half-way leaves nothing behind,
  // and the folder is emptied only for an archive that extracted whole.
  fs::create_directories(folder.parent_path(), error);
  const TStagingFolder staging(folder);
  TExplodeArray masks = Explode("|", Masks);
  std::uint64_t total = 0;
  std::vector<std::string> names;
  for (zip_int64_t index = 0; index < count; ++index) {
    const char* rawName = zip_get_name(archive.get(), index, ZIP_FL_ENC_RAW);
    std::string entryName = rawName ? rawName : "";
    std::string name = SafeEntryFileName(entryName);
    // Taken from entry 0 before the masks apply, and only if the archive holds more than one
    // entry. It is empty when that entry is a folder or its name is refused.
    if (index == 0 && count > 1)
      FirstName = name;
    if (name.empty())
      continue;
    // One matching mask is enough: "*.shp|*.dbf" takes both kinds.
    if (std::none_of(masks.begin(), masks.end(),
                     [&](const std::string& Mask) { return MatchesMask(name, Mask); }))
      continue;
    // Each entry may use the smaller of its own limit and what remains of the total: with a total
    // of 100, 70 used and 50 per entry, 30 are left. The inner min keeps the subtraction from
    // wrapping.
    total += ExtractEntry(archive.get(), index, staging.Path() / name,
                          std::min(Limits.MaxEntryBytes,
                                   Limits.MaxTotalBytes - std::min(total, Limits.MaxTotalBytes)));
    // Entries from different archive folders can share a file name and then overwrite one staged
    // file. Listing the name twice would make the second rename fail.
    if (std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
  }

  if (WipeFirst)
    DeleteFolder(folder.string(), true);
  fs::create_directory(folder, error);
  std::vector<std::string> written;
  for (const std::string& name : names) {
    // A rename suffices because staging lies on the same file system, and it replaces an existing
    // file of that name. A failure here throws, and files already moved stay.
    if (fs::rename(staging.Path() / name, folder / name, error); error)
      throw EInOutError("Cannot write " + (folder / name).string() + ": " + error.message());
    written.push_back((folder / name).string());
  }
  return written;
}

void MarkLoopDownloaded(int LoopNumber) {
  WriteTextFile(
      PerMachineDataFolder() + "map_cache/animations/loop" + std::to_string(LoopNumber) + "/du",
      "");
}

// Skips the first line, then writes the third and fourth column of each further line as two 32-bit
// floats.
void ConvertCsvToFloatPairs(const std::string& CsvFile, const std::string& OutFile) {
  TTextFile csv;
  csv.Open(CsvFile);
  std::string line;
  csv.ReadLine(line);
  TOutputFile out(OutFile);
  std::string block;
  auto appendFloat = [&block](double Value) {
    // Bytes go out lowest first whatever the machine's own order: 1.0 is 3F800000 in hexadecimal
    // and is written as 00 00 80 3F.
    std::uint32_t bits = std::bit_cast<std::uint32_t>(static_cast<float>(Value));
    for (int shift = 0; shift < 32; shift += 8)
      block += static_cast<char>((bits >> shift) & 0xFF);
  };
  auto flush = [&] {
    out.Write(block);
    block.clear();
  };
  // A line that is no pair of numbers ends the conversion; the pairs before it are kept.
  std::exception_ptr badLine;
  try {
    while (csv.ReadLine(line)) {
      TExplodeArray fields = Explode(",", line);
      if (fields.size() < 4)
        throw EConvertError("Missing columns in \"" + line + "\"");
      appendFloat(StrToFloat(fields[2]));
      appendFloat(StrToFloat(fields[3]));
      // Each pair takes 8 bytes, so a block is handed on after 8192 pairs and memory use stays
      // flat for long files.
      if (block.size() >= (1 << 16))
        flush();
    }
  } catch (const EConvertError&) {
    // Held back so that the flush and Commit below still run. Only conversion errors are caught; a
    // read or write error leaves at once, without Commit.
    badLine = std::current_exception();
  }
  flush();
  out.Commit();
  if (badLine)
    std::rethrow_exception(badLine);
}

// ---- Display, time and system -------------------------------------------------------------

void ShowMessage(const std::string& Message) {
  if (GlobalsState.ShowMessageHook)
    GlobalsState.ShowMessageHook(Message);
  else
    std::cerr << Message << '\n';
}

// Without an error hook the text goes on to ShowMessage, so a message hook still receives it
// before standard error is considered.
void ShowError(const std::string& Message) {
  if (GlobalsState.ShowErrorHook)
    GlobalsState.ShowErrorHook(Message);
  else
    ShowMessage(Message);
}

// Call this only from within a catch block: rethrowing when no exception is being handled ends the
// program.
std::string CaughtExceptionText() {
  try {
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown error";
  }
}

void LogCaughtException(const std::string& Context) {
  static std::mutex lineLock;  // one whole line per report, also from download threads
  // The text is built before the lock is taken, so the lock covers only the output.
  const std::string line = Context + ": " + CaughtExceptionText() + "\n";
  std::lock_guard lock(lineLock);
  std::cerr << line << std::flush;
}

// Offsets found in the upper-case copy are used on the original, which keeps its letter case. Only
// a plain tag without attributes is found, and a missing closing tag gives an empty text.
std::string PreformattedPart(const std::string& Text) {
  std::string upper = UpperCase(Text);
  std::size_t open = upper.find("<PRE>");
  if (open == std::string::npos)
    return "";
  std::size_t start = open + 5;
  std::size_t close = upper.find("</PRE>", start);
  if (close == std::string::npos)
    return "";
  return Trim(Text.substr(start, close - start));
}

void ShowTextWindow(const std::string& Text, const std::string& Caption, bool OnlyPre) {
  std::string shown = OnlyPre ? PreformattedPart(Text) : Text;
  if (GlobalsState.ShowTextHook)
    GlobalsState.ShowTextHook(shown, Caption);
  else
    std::cerr << Caption << '\n' << shown << '\n';
}

TDateTime NowUTC() {
  using namespace std::chrono;
  constexpr double unixEpochDays = 25569.0;  // 1 January 1970 counted from 30 December 1899
  auto ms = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
  // The whole part counts days and the fraction is the time of day: 43200000 milliseconds, or
  // twelve hours, add 0.5.
  return unixEpochDays + static_cast<double>(ms) / 86400000.0;
}

TDateTime NowLocal() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  constexpr double unixEpochDays = 25569.0;
  // timegm reads the local clock fields as if they were UTC, which carries the zone offset into
  // the result. At 12:00 UTC in a zone one hour behind, the fraction stands for 11:00.
  return unixEpochDays + static_cast<double>(timegm(&local)) / 86400.0;
}

namespace {

// The local zone's offset (seconds east of UTC) of standard and of daylight time this year.
struct TZoneOffsets {
  long Standard = 0;
  long Daylight = 0;
};

TZoneOffsets LocalZoneOffsets() {
  tzset();
  std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  // Both start at today's offset; the probes then replace only the season that today is not in.
  TZoneOffsets offsets{today.tm_gmtoff, today.tm_gmtoff};
  bool haveStandard = !today.tm_isdst, haveDaylight = today.tm_isdst > 0;
  // Probe mid-January and mid-July: one lies in each season in either hemisphere.
  for (int month : {0, 6}) {
    std::tm probe{};
    probe.tm_year = today.tm_year;
    probe.tm_mon = month;
    probe.tm_mday = 15;
    probe.tm_hour = 12;
    // -1 makes mktime work out whether daylight time applies on that date.
    probe.tm_isdst = -1;
    std::time_t when = std::mktime(&probe);
    std::tm local{};
    if (when == -1 || !localtime_r(&when, &local))
      continue;
    if (local.tm_isdst > 0 && !haveDaylight)
      offsets.Daylight = local.tm_gmtoff, haveDaylight = true;
    if (local.tm_isdst == 0 && !haveStandard)
      offsets.Standard = local.tm_gmtoff, haveStandard = true;
  }
  // A zone without daylight time reports its standard offset for both.
  if (!haveDaylight)
    offsets.Daylight = offsets.Standard;
  return offsets;
}

}  // namespace

// Part hours are dropped: 19800 seconds, or five and a half hours, give 5, and -12600 seconds give
// -3.
int UtcOffsetHours(bool WithDaylight) {
  TZoneOffsets offsets = LocalZoneOffsets();
  long seconds = WithDaylight ? offsets.Daylight : offsets.Standard;
  return static_cast<int>(seconds / 60 / 60);  // whole minutes, then whole hours, towards zero
}

std::string TimeZoneAbbreviation() {
  tzset();
  std::time_t now = std::time(nullptr);
  std::tm local{};
  if (!localtime_r(&now, &local) || !local.tm_zone)
    return "";
  return std::string(local.tm_zone).substr(0, 32);
}

// Looks up the effective user, so the name follows the rights the process runs with.
std::string GetCurrentUserName() {
  struct passwd entry {
  }, *found = nullptr;
  char buffer[4096];
  if (getpwuid_r(geteuid(), &entry, buffer, sizeof buffer, &found) != 0 || !found)
    return "";
  return std::string(found->pw_name).substr(0, 254);
}

// ---- Outside programs -----------------------------------------------------------------------

namespace {

// One file descriptor, closed at scope end.
class TDescriptor {
public:
  explicit TDescriptor(int Fd = -1) : fd_(Fd) {}
  ~TDescriptor() { Reset(); }
  TDescriptor(const TDescriptor&) = delete;
  TDescriptor& operator=(const TDescriptor&) = delete;
  int Get() const { return fd_; }
  void Reset() {
    if (fd_ >= 0)
      ::close(fd_);
    // Marks the descriptor as gone, so the destructor cannot close a number the system has since
    // given to another file.
    fd_ = -1;
  }

private:
  int fd_;
};

// posix_spawn's attribute and file-action objects, destroyed at scope end.
struct TSpawnSetup {
  posix_spawnattr_t Attributes;
  posix_spawn_file_actions_t Actions;
  TSpawnSetup() {
    posix_spawnattr_init(&Attributes);
    posix_spawn_file_actions_init(&Actions);
  }
  ~TSpawnSetup() {
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attributes);
  }
  TSpawnSetup(const TSpawnSetup&) = delete;
  TSpawnSetup& operator=(const TSpawnSetup&) = delete;
};

// Starts the program in a process group of its own with standard output on OutputFd; -1 when
// it cannot be started.
pid_t StartProgram(const std::vector<std::string>& Arguments, int OutputFd) {
  TSpawnSetup setup;
  // Group 0 makes the child's own process ID its group number, which lets RunProgram kill the
  // whole group through -pid.
  posix_spawnattr_setpgroup(&setup.Attributes, 0);
  sigset_t signals;
  sigemptyset(&signals);
  // The set is still empty here, so the child starts with no signal blocked. SIGPIPE joins it
  // afterwards for the next call, because an ignored signal would stay ignored in the new program.
  posix_spawnattr_setsigmask(&setup.Attributes, &signals);
  sigaddset(&signals, SIGPIPE);
  posix_spawnattr_setsigdefault(&setup.Attributes, &signals);
  // Attributes without their flag have no effect, so all three must be named.
  posix_spawnattr_setflags(&setup.Attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_addopen(&setup.Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The duplicate on standard output stays open in the new program, while the pipe's own
  // descriptors close there because of O_CLOEXEC.
  posix_spawn_file_actions_adddup2(&setup.Actions, OutputFd, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&setup.Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  std::vector<char*> argv;
  for (const std::string& argument : Arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  // The argument list must end with a null pointer. The other pointers borrow from Arguments,
  // which outlives the call.
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &setup.Actions, &setup.Attributes, argv.data(), environ) != 0)
    return -1;
  return pid;
}

// Reads what the pipe holds now into Output (up to the cap, the rest dropped); false at its
// end. Stops at Deadline too, after one read, so a writer that never pauses cannot hold it.
bool DrainPipe(int Fd, std::string* Output, std::chrono::steady_clock::time_point Deadline) {
  char buffer[1 << 16];
  for (bool first = true;; first = false) {
    // Skipped on the first pass, so even a call made after the deadline collects something of what
    // is waiting.
    if (!first && std::chrono::steady_clock::now() >= Deadline)
      return true;
    ssize_t got = ::read(Fd, buffer, sizeof buffer);
    if (got > 0) {
      // Reading goes on past the cap and without an Output, because a full pipe would block the
      // program that writes to it.
      if (Output && Output->size() < MaxCapturedOutput)
        Output->append(buffer, std::min<std::size_t>(got, MaxCapturedOutput - Output->size()));
      continue;
    }
    if (got < 0 && errno == EINTR)
      continue;
    // An empty but open pipe reports EAGAIN and gives true. A read of 0, the end, and other errors
    // give false.
    return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

// Started stays false if the pipe or the program could not be set up. Otherwise the loop checks
// for the exit, then the deadline, then waits briefly for output.
TRunResult RunProgram(const std::vector<std::string>& Arguments,
                      std::chrono::milliseconds TimeLimit, bool Capture) {
  using Clock = std::chrono::steady_clock;
  TRunResult result;
  if (Arguments.empty() || Arguments.front().empty())
    return result;
  int fds[2];
  // Close-on-exec keeps a program started at the same time on another thread from inheriting the
  // write end and holding this pipe open.
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return result;
  TDescriptor readEnd(fds[0]), writeEnd(fds[1]);
  ::fcntl(readEnd.Get(), F_SETFL, O_NONBLOCK);
  pid_t pid = StartProgram(Arguments, writeEnd.Get());
  writeEnd.Reset();  // the child holds the only write end now, so its end closes the pipe
  if (pid <= 0)
    return result;
  result.Started = true;

  std::string* output = Capture ? &result.Output : nullptr;
  const Clock::time_point deadline = Clock::now() + TimeLimit;
  bool pipeOpen = true;
  int status = 0;
  for (;;) {
    // WNOHANG returns at once, so the loop can keep serving the pipe and the deadline.
    pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended < 0 &&
        errno == ECHILD) {  // reaped elsewhere (SIGCHLD ignored): its exit code is lost
      if (pipeOpen)
        DrainPipe(readEnd.Get(), output, deadline);
      return result;
    }
    if (ended == pid) {
      if (pipeOpen)
        DrainPipe(readEnd.Get(), output, deadline);  // what it wrote before ending
      break;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      ::kill(-pid, SIGKILL);  // the whole group: the program and whatever it started
      // Collects the killed child so that it does not remain a zombie; a signal that interrupts
      // the wait only repeats it.
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      if (pipeOpen)
        DrainPipe(readEnd.Get(), output, deadline);
      result.TimedOut = true;
      return result;
    }
    // Waits at most 10 milliseconds, so an exit is noticed soon even when a process it started
    // keeps the pipe open and silent.
    int step = static_cast<int>(std::min<std::int64_t>(left.count(), 10));
    if (pipeOpen) {
      pollfd watch{readEnd.Get(), POLLIN, 0};
      // poll also wakes when the last writer closes; the read then finds the end and clears
      // pipeOpen.
      if (::poll(&watch, 1, step) > 0)
        pipeOpen = DrainPipe(readEnd.Get(), output, deadline);
    } else {
      // A pipe at its end would make poll return at once and the loop spin, so it sleeps instead.
      std::this_thread::sleep_for(std::chrono::milliseconds(step));
    }
  }
  // A program ended by a signal has no exit code, so ExitCode keeps its initial value.
  if (WIFEXITED(status))
    result.ExitCode = WEXITSTATUS(status);
  return result;
}

}  // namespace

TRunResult RunAndCapture(const std::vector<std::string>& Arguments,
                         std::chrono::milliseconds TimeLimit) {
  return RunProgram(Arguments, TimeLimit, true);
}

// The output is still read and thrown away, so a program that prints a lot does not stall.
TRunResult RunAndWait(const std::vector<std::string>& Arguments,
                      std::chrono::milliseconds TimeLimit) {
  return RunProgram(Arguments, TimeLimit, false);
}

}  // namespace sq
