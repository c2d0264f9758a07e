#pragma once
// The small routines nearly every unit calls: text splitting and parsing, whole text files,
// folders (the program folder and the per-machine data folder), zip extraction, outside
// programs, time zone and UTC time. No routine keeps state of its own; the results on bad
// input (a marker, an empty text, 0, -1 or an exception) are part of each contract.
//
// Text is 8-bit (Windows-1252) in std::string. Paths use "/".

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/coordinates.h"
#include "foundations/numbers.h"

namespace sq {

using TExplodeArray = std::vector<std::string>;
using TVector = std::vector<double>;
using TMatrix = std::vector<std::vector<double>>;
using TFltFile = std::vector<std::vector<float>>;

// Days since 30 December 1899, the fraction being the time of day.
using TDateTime = double;

// Raised when a file cannot be opened, read or written.
class EInOutError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// ---- Text ---------------------------------------------------------------------------------

// The pieces of Text between occurrences of Separator (exact, any length). Never empty: ""
// gives one empty piece, a text ending with the separator an empty last piece, and an empty
// separator the whole text.
TExplodeArray Explode(const std::string& Separator, const std::string& Text);
// As Explode, the pieces as views into Text, which must outlive them: a large text is split
// without a copy of it.
std::vector<std::string_view> ExplodeViews(std::string_view Separator, std::string_view Text);

// Text without its surrounding double quotes when it both begins and ends with one.
std::string StripQuotes(const std::string& Text);

// For k from MaxRun down to 2, every run of k blanks becomes one blank.
std::string CollapseSpaces(const std::string& Text, int MaxRun);

// True when Text begins with "http" or "ftp" in any letter case.
bool IsUrl(const std::string& Text);

// Relative resolved against the folder of BaseFile (a path or a URL), "." and ".." steps
// removed; a Relative that is itself a URL is returned unchanged. "\" counts as "/".
std::string CombinePathOrUrl(const std::string& BaseFile, const std::string& Relative);

// 0 for an empty or blank text, else the number (EConvertError when Text is no number).
double StrToFloatOrZero(const std::string& Text);
std::int64_t StrToInt64OrZero(const std::string& Text);

// Field Index (from 0) of a date text split at "/", cut at its first blank, as an integer;
// 0 when the field is missing or no number. "12/31/2009 10:00" gives 12, 31, 2009.
int DateFieldOf(int Index, const std::string& DateText);

// An eight-digit position code (latitude then longitude, four digits each, in hundredths of a
// degree; a longitude below 40 has its hundreds digit left out) as a geographic point, west
// negative: "35129740" gives X -97.4, Y 35.12. EConvertError for any other text.
TMapPoint ParseLatLonCode(const std::string& Code);

// 0 when Value is greater than Limit, else Value.
int ZeroIfAbove(int Value, int Limit);

// Text without leading and trailing blanks and control characters.
std::string Trim(const std::string& Text);
// Text with every From replaced by To, left to right, in time linear in the text's length; an
// empty From replaces nothing.
std::string WithAllReplaced(std::string_view Text, std::string_view From, std::string_view To);
// Whether Text holds Part, ignoring ASCII letter case.
bool ContainsNoCase(const std::string& Text, const std::string& Part);
// The pieces of Text between runs of white space, leading and trailing runs ignored.
std::vector<std::string> BlankSeparated(std::string_view Text);
// A leading zero below 10: "07", "12", "123".
std::string TwoDigits(long long Value);
// ASCII letter case changes; other bytes unchanged.
std::string UpperCase(const std::string& Text);
std::string LowerCase(const std::string& Text);
// Equal ignoring ASCII letter case.
bool SameText(const std::string& A, const std::string& B);

// "Jan" ... "Dec" for 1 ... 12, "Sun" ... "Sat" for 1 ... 7 (1 is Sunday); "" otherwise.
std::string MonthAbbreviation(int N);
std::string DayAbbreviation(int N);

// ---- Text files -----------------------------------------------------------------------------

// A text file read line by line; CR LF, LF and CR all end a line. Not copyable.
class TTextFile {
public:
  TTextFile() = default;
  ~TTextFile();
  TTextFile(const TTextFile&) = delete;
  TTextFile& operator=(const TTextFile&) = delete;
  TTextFile(TTextFile&& Other) noexcept;
  TTextFile& operator=(TTextFile&& Other) noexcept;

  // Opens FileName for reading; EInOutError when it cannot.
  void Open(const std::string& FileName);
  bool IsOpen() const { return file_ != nullptr; }
  // True when no line is left.
  bool Eof();
  // The next line without its line end (CR LF, LF or CR); false (Line unchanged) at the end of
  // the file. EInOutError for a line longer than the line limit.
  bool ReadLine(std::string& Line);
  // The same, but a line longer than the limit gives its first LineLimit characters with
  // TooLong set (the rest of it is skipped), so that no line takes more memory than that.
  bool ReadLine(std::string& Line, bool& TooLong);
  // The longest line taken whole; 64 MiB unless set.
  void SetLineLimit(std::size_t MaxLength) { lineLimit_ = MaxLength; }
  // Bytes of the file read so far, line ends included.
  std::uint64_t Consumed() const { return consumed_; }
  void Close();

private:
  bool Fill();
  void Advance(std::size_t Count) {
    position_ += Count;
    consumed_ += Count;
  }

  std::FILE* file_ = nullptr;
  std::string name_;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  std::size_t lineLimit_ = std::size_t(64) << 20;
  std::uint64_t consumed_ = 0;
};

// The whole file with CR LF after every line, the last included; "" when the file does not
// exist; EInOutError when it exists but cannot be read.
std::string ReadTextFile(const std::string& FileName);

// Reads lines from the top until line LineIndex (from 0) or the end of the file; Line gets the
// last line read and stays unchanged for an empty file; EInOutError for a missing file.
void ReadTextFileLine(const std::string& FileName, int LineIndex, std::string& Line);

// Creates or truncates the file and writes Text unchanged; EInOutError on failure.
void WriteTextFile(const std::string& FileName, const std::string& Text);

// Opens F on FileName and gives true when the file exists (EInOutError when it exists but
// cannot be opened); else false, after the message "File: "<name>" not found." through
// ShowMessageHook when ShowError is set.
bool AssignTextFileIfExists(TTextFile& F, const std::string& FileName, bool ShowError);

// The size in bytes; -1 when there is no such file.
std::int64_t FileSizeByName(const std::string& FileName);
// The size of the file opened for reading; -1 on any error or above the 32-bit range.
std::int32_t FileSizeByStream(const std::string& FileName);

// ---- Folders --------------------------------------------------------------------------------

// The one shell folder the program asks for: the common application-data folder.
constexpr int CSIDL_COMMON_APPDATA = 0x0023;

// The path of a shell folder without a trailing "/"; "" for an unknown one. The common
// application-data folder is $XDG_DATA_HOME, by default ~/.local/share.
std::string GetSpecialFolder(int CSIDL);

// The per-machine data folder with a trailing "/": $STORMQUILL_DATA when set, else
// GetSpecialFolder(CSIDL_COMMON_APPDATA) + "/StormquillV2/data/".
std::string PerMachineDataFolder();

// The program folder (installed read-only data beside the programs) without a trailing "/":
// $STORMQUILL_HOME when set, else the folder of the running program file.
std::string ProgramFolder();

// Deletes the folder with everything in it, for good (there is no recycle bin, so EmptyFirst
// changes nothing); true on success, false when it fails, the folder does not exist or the
// path is empty or the root.
bool DeleteFolder(const std::string& Folder, bool EmptyFirst);

// Deletes the folder and everything in it, ignoring failures, then creates it again with every
// missing parent; true when the folder exists afterwards (false for an empty or root path).
bool RecreateFolder(const std::string& Folder);

// True when Name, trimmed, is not empty and holds none of  " * / : < > ? \ |
bool IsValidFileName(const std::string& Name);

// Current folder := the program folder; date formats "M/d/yyyy" and "dddd, MMMM dd, yyyy".
void RestoreWorkingFolder();

// Limits on one extraction, against archives that expand without bound.
struct TUnzipLimits {
  std::size_t MaxEntries = 10000;
  std::uint64_t MaxEntryBytes = 512ull << 20;
  std::uint64_t MaxTotalBytes = 2048ull << 20;
};

// Extracts every entry of ArchiveFile whose file name matches one of the "|"-separated masks
// ("*pts.dbf|*pgn*", "*" and "?" wildcards, any letter case) directly into Folder, without
// sub-folders. Nothing happens when the archive does not exist. A missing Folder is created;
// with WipeFirst an existing one is emptied, once the whole archive has extracted. Entries with
// absolute names or ".." steps are skipped. FirstName: the first entry's file name when there are
// several, else "". EInOutError on a damaged archive, a write failure or an archive beyond the
// limits, with Folder as it was: no entry is written past a limit, none is kept of a refused one.
// Gives the paths of the files it wrote.
std::vector<std::string> UnzipFiles(const std::string& ArchiveFile, const std::string& Folder,
                                    const std::string& Masks, std::string& FirstName,
                                    bool WipeFirst, const TUnzipLimits& Limits = {});

// Creates (or empties) the marker file "du" of a fixed-time loop's cache folder
// (map_cache/animations/loop<N>/ under the per-machine data folder); EInOutError when the loop
// folder is missing.
void MarkLoopDownloaded(int LoopNumber);

// Drops the header line of CsvFile, then writes the third and fourth comma-separated field of
// every further line to OutFile as two little-endian 32-bit floats. EConvertError on a field
// that is missing or no number, after storing the pairs before it; EInOutError on a missing
// file or a failed write. OutFile is replaced whole or, on EInOutError, left as it was.
void ConvertCsvToFloatPairs(const std::string& CsvFile, const std::string& OutFile);

// ---- Display, time and system -------------------------------------------------------------

struct TGlobalsState {
  // The date formats the program's dates are written with; set by RestoreWorkingFolder.
  std::string ShortDateFormat = "M/d/yyyy";
  std::string LongDateFormat = "dddd, MMMM dd, yyyy";
  // Set by the user interface: shows a message box, and shows a long text in the text window.
  // Without them the text goes to the standard error stream.
  std::function<void(const std::string& Message)> ShowMessageHook;
  // Set by the user interface: shows an error box (error icon, one OK button). Without it an
  // error is shown as ShowMessage shows a message.
  std::function<void(const std::string& Message)> ShowErrorHook;
  std::function<void(const std::string& Text, const std::string& Caption)> ShowTextHook;
};
extern TGlobalsState GlobalsState;
// Back to the state of a fresh start.
void ResetGlobalsState();

// Shows Message to the user through ShowMessageHook (standard error without one).
void ShowMessage(const std::string& Message);
// Shows Message to the user as an error through ShowErrorHook (as ShowMessage without one).
void ShowError(const std::string& Message);

// Shows Text with Caption in the long-text window; with OnlyPre only the trimmed part between
// the first "<PRE>" and the first "</PRE>" after it (any letter case), "" when there is none.
void ShowTextWindow(const std::string& Text, const std::string& Caption, bool OnlyPre);

// The part of Text that ShowTextWindow shows with OnlyPre.
std::string PreformattedPart(const std::string& Text);

// The current UTC date and time, milliseconds included.
TDateTime NowUTC();
// The current local date and time, to the second.
TDateTime NowLocal();

// The local zone's offset from UTC in whole hours, truncated towards zero: of standard time,
// or of daylight time when WithDaylight (the standard offset in a zone without daylight time).
// Eastern time gives -5, or -4 with daylight.
int UtcOffsetHours(bool WithDaylight);

// The abbreviation of the local zone at this moment ("EST", "EDT"); at most 32 characters.
std::string TimeZoneAbbreviation();

// The name of the user running the program; "" on failure.
std::string GetCurrentUserName();

// The message of the exception being handled ("unknown error" for one that carries none). Call
// only inside a catch block.
std::string CaughtExceptionText();

// Writes Context, ": " and the exception being handled to the console (standard error): how a
// handler that goes on after an error tells what it swallowed. Call only inside a catch block.
void LogCaughtException(const std::string& Context);

// Marks checks that have no other handling; does nothing (a place for a debugger breakpoint).
inline void DebugBreakpoint() {}

// ---- Outside programs -----------------------------------------------------------------------

// How an outside program ran.
struct TRunResult {
  bool Started = false;   // the program could be started
  bool TimedOut = false;  // still running at the time limit, so ended
  int ExitCode = -1;      // its exit code when it ended by itself, else -1
  std::string Output;     // its standard output (RunAndCapture only)

  bool Succeeded() const { return Started && !TimedOut && ExitCode == 0; }
};

// Runs Arguments[0] (a path, or a name searched in PATH) with the other arguments, no shell,
// standard input and error on /dev/null, in the current folder. Standard output is read
// continuously (at most MaxCapturedOutput bytes kept, the rest read and dropped), so a program
// printing much never blocks. A program still running at TimeLimit is ended with every process
// it started. A program that cannot be started gives Started false and no output.
inline constexpr std::size_t MaxCapturedOutput = 64u << 20;
TRunResult RunAndCapture(const std::vector<std::string>& Arguments,
                         std::chrono::milliseconds TimeLimit = std::chrono::milliseconds(2000));

// The same, waiting for the program's end up to TimeLimit and dropping its output.
TRunResult RunAndWait(const std::vector<std::string>& Arguments,
                      std::chrono::milliseconds TimeLimit = std::chrono::minutes(10));

}  // namespace sq
