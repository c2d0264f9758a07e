#include "engine/placefile_parser.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <mutex>
#include <numbers>
#include <system_error>
#include <thread>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

#include "foundations/globals.h"
#include "foundations/numbers.h"

namespace sq {

void TPlacefileBlockUnmap::operator()(std::byte* Block) const { munmap(Block, Bytes); }

namespace {

constexpr TD3DColor White = gfx::MakeDeviceColor(255, 255, 255, 255);

// Texts from this size on are large: their buffers and command lists take 2 MB pages.
constexpr std::size_t LargeTextBytes = 4u << 20;
constexpr std::size_t LargePageBytes = 2u << 20;

// Fresh memory of at least Bytes, in whole 2 MB pieces on 2 MB boundaries. With LargePages the
// system is asked to back it with 2 MB pages: filling a large buffer of small pages costs a page
// fault per 4 KB, and a fault is dear where the system runs in a virtual machine.
TPlacefileBlock MapBlock(std::size_t Bytes, bool LargePages) {
  const std::size_t bytes = (Bytes + LargePageBytes - 1) / LargePageBytes * LargePageBytes;
  void* mapped = mmap(nullptr, bytes + LargePageBytes, PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED)
    throw std::bad_alloc();
  auto* start = static_cast<std::byte*>(mapped);
  auto* block = reinterpret_cast<std::byte*>(
      (reinterpret_cast<std::uintptr_t>(start) + LargePageBytes - 1) & ~(LargePageBytes - 1));
  if (block > start)
    munmap(start, static_cast<std::size_t>(block - start));
  munmap(block + bytes, static_cast<std::size_t>(start + LargePageBytes - block));
  if (LargePages)
    madvise(block, bytes, MADV_HUGEPAGE);  // a wish: without it the pages stay small
  return TPlacefileBlock(block, {bytes});
}

using TFields = std::vector<std::string_view>;

bool IsBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }

// Text is scanned eight bytes at a time for the few characters that matter: a word passes
// when none of its bytes is one of them (the classic test for a zero byte, exact for "any").
constexpr std::uint64_t EveryByte(char C) {
  return 0x0101010101010101ull * static_cast<unsigned char>(C);
}

constexpr bool HasByte(std::uint64_t Word, std::uint64_t Pattern) {
  const std::uint64_t x = Word ^ Pattern;
  return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

// The first byte of From..To that is one of Characters, or To. Characters is a short list.
template <char... Characters>
const char* FindAny(const char* From, const char* To) {
  const char* p = From;
  for (; To - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if ((HasByte(word, EveryByte(Characters)) || ...))
      break;
  }
  for (; p != To; ++p)
    if (((*p == Characters) || ...))
      return p;
  return To;
}

std::string_view TrimView(std::string_view Text) {
  while (!Text.empty() && IsBlank(Text.front()))
    Text.remove_prefix(1);
  while (!Text.empty() && IsBlank(Text.back()))
    Text.remove_suffix(1);
  return Text;
}

std::string_view StripQuotesView(std::string_view Text) {
  if (Text.empty() || Text.front() != '"' || Text.back() != '"')
    return Text;
  return Text.size() == 1 ? std::string_view() : Text.substr(1, Text.size() - 2);
}

// Fields of Text between the characters IsSeparator accepts; always at least one field.
template <class TIsSeparator>
void SplitWhere(std::string_view Text, TIsSeparator IsSeparator, TFields& Fields) {
  Fields.clear();
  std::size_t start = 0;
  for (std::size_t i = 0; i < Text.size(); ++i)
    if (IsSeparator(Text[i])) {
      Fields.push_back(Text.substr(start, i - start));
      start = i + 1;
    }
  Fields.push_back(Text.substr(start));
}

void SplitAtCommas(std::string_view Text, TFields& Fields) {
  SplitWhere(
      Text, [](char C) { return C == ','; }, Fields);
}

void SplitAtCommasAndSpaces(std::string_view Text, TFields& Fields) {
  SplitWhere(
      Text, [](char C) { return C == ',' || C == ' '; }, Fields);
}

// The quoted split: fields at commas outside double quotes (the last character is never taken
// as quoted); with JoinFrom >= 0 field JoinFrom runs on to the end of the text, the later fields
// staying as they are.
void SplitQuoted(std::string_view Text, std::int32_t JoinFrom, TFields& Fields) {
  Fields.clear();
  bool inQuotes = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    const bool last = i + 1 == Text.size();
    if (Text[i] == '"' && !last)
      inQuotes = !inQuotes;
    else if (Text[i] == ',' && (!inQuotes || last)) {
      Fields.push_back(Text.substr(start, i - start));
      start = i + 1;
    }
  }
  Fields.push_back(Text.substr(start));
  if (JoinFrom >= 0 && static_cast<std::size_t>(JoinFrom) < Fields.size())
    Fields[JoinFrom] = Text.substr(static_cast<std::size_t>(Fields[JoinFrom].data() - Text.data()));
}

bool ReadNumber(std::string_view Field, double& Value) {
  return TryStrToFloat(Field, Value) && std::isfinite(Value);
}

bool ReadInteger(std::string_view Field, std::int32_t& Value) {
  double number = 0;
  if (!ReadNumber(Field, number) || std::fabs(number) > std::numeric_limits<std::int32_t>::max())
    return false;
  Value = static_cast<std::int32_t>(Round(number));
  return true;
}

bool ReadColorByte(std::string_view Field, std::int32_t& Value) {
  return ReadInteger(Field, Value) && Value >= 0 && Value <= 255;
}

// The colour fields of a Triangles or Polygon vertex (fields 2 on): none, red green blue, or red
// green blue alpha. False for an incomplete colour or a value outside 0..255.
bool ReadVertexColor(const TFields& Fields, bool& HasColor, TD3DColor& Color) {
  HasColor = Fields.size() >= 5;
  if (Fields.size() == 2)
    return true;
  if (Fields.size() < 5)
    return false;
  std::int32_t r = 0, g = 0, b = 0, a = 255;
  if (!ReadColorByte(Fields[2], r) || !ReadColorByte(Fields[3], g) ||
      !ReadColorByte(Fields[4], b) || (Fields.size() >= 6 && !ReadColorByte(Fields[5], a)))
    return false;
  Color = gfx::MakeDeviceColor(a, r, g, b);
  return true;
}

bool KeywordIs(std::string_view Keyword, std::string_view Upper) {
  if (Keyword.size() != Upper.size())
    return false;
  for (std::size_t i = 0; i < Keyword.size(); ++i) {
    const char c = Keyword[i];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != Upper[i])
      return false;
  }
  return true;
}

// The memory a stream is read into. Large texts are read whole into it; it goes back to the
// system when the parse is done, since the commands keep nothing of the text.
class TReadBuffer {
public:
  char* Data() const { return reinterpret_cast<char*>(data_.get()); }

  // Room for at least Bytes, the first Keep bytes kept; the rest is not cleared.
  void Reserve(std::size_t Bytes, std::size_t Keep) {
    if (Bytes <= data_.get_deleter().Bytes)
      return;
    const std::size_t bytes = std::max(Bytes, 2 * data_.get_deleter().Bytes);
    TPlacefileBlock data = MapBlock(bytes, bytes >= LargeTextBytes);
    if (Keep > 0)
      std::memcpy(data.get(), data_.get(), Keep);
    data_ = std::move(data);
  }

private:
  TPlacefileBlock data_;
};

// The text cut into lines (CR LF, LF or CR), read in pieces of ChunkBytes from a stream, or from
// text already in memory without copying it; before each piece Cancelled is asked. A line
// longer than the limit is returned as too long, without its text, and a stream never holds
// such a line in memory whole.
class TLineSource {
public:
  TLineSource(std::istream& In, const TPlacefileParseOptions& Options)
      : in_(&In), options_(Options) {}
  TLineSource(std::string_view Text, const TPlacefileParseOptions& Options)
      : text_(Text), options_(Options) {}

  // Reads pieces until the end of the text, a stop, a read error or more than MaxBytes unread;
  // true when the whole rest of the text is in memory (Unread).
  bool ReadAll(std::uint64_t MaxBytes) {
    if (in_) {
      // Room for a file of known size and the last piece read, so that the buffer never grows
      // by copying (a fresh large block costs a page fault per page).
      const std::streamsize expected = in_->rdbuf()->in_avail();
      if (expected > 0)
        buffer_.Reserve(static_cast<std::size_t>(std::min<std::uint64_t>(
                            static_cast<std::uint64_t>(expected), MaxBytes)) +
                            std::max<std::size_t>(options_.Limits.ChunkBytes, 1),
                        end_);
    }
    while (end_ - begin_ <= MaxBytes)
      if (!Fill())
        return !stopped_ && !ReadFailed();
    return false;
  }

  // The text read but not yet returned as lines.
  std::string_view Unread() const { return {Data() + begin_, end_ - begin_}; }

  // The next line; false at the end of the text or when the parse was stopped.
  bool Next(std::string_view& Line, bool& TooLong) {
    TooLong = false;
    std::size_t scanned = 0;
    for (;;) {
      if (skipLineFeed_ && begin_ < end_) {
        skipLineFeed_ = false;
        if (Data()[begin_] == '\n') {
          ++begin_;
          ++consumed_;
        }
      }
      const char* start = Data() + begin_;
      const std::size_t available = end_ - begin_;
      const char* stop = FindLineEnd(start + scanned, start + available);
      if (stop) {
        const auto length = static_cast<std::size_t>(stop - start);
        TooLong = TooLong || length > options_.Limits.LineLength;
        Line = TooLong ? std::string_view() : std::string_view(start, length);
        skipLineFeed_ = *stop == '\r';
        begin_ += length + 1;
        consumed_ += length + 1;
        return true;
      }
      if (available > options_.Limits.LineLength) {
        TooLong = true;
        consumed_ += available;
        begin_ = end_;
      }
      scanned = end_ - begin_;
      if (!Fill()) {
        if (stopped_ || (end_ == begin_ && !TooLong))
          return false;
        TooLong = TooLong || end_ - begin_ > options_.Limits.LineLength;
        Line = TooLong ? std::string_view() : std::string_view(Data() + begin_, end_ - begin_);
        consumed_ += end_ - begin_;
        begin_ = end_;
        return true;
      }
    }
  }

  std::uint64_t Consumed() const { return consumed_; }
  bool Stopped() const { return stopped_; }
  bool ReadFailed() const { return in_ && in_->bad(); }

private:
  static const char* FindLineEnd(const char* From, const char* To) {
    const char* end = FindAny<'\n', '\r'>(From, To);
    return end == To ? nullptr : end;
  }

  const char* Data() const { return in_ ? buffer_.Data() : text_.data(); }

  // The next piece after the unread rest; false at the end or when stopped.
  bool Fill() {
    if (stopped_ || (in_ ? !*in_ : end_ == text_.size()))
      return false;
    if (options_.Cancelled && options_.Cancelled()) {
      stopped_ = true;
      return false;
    }
    const std::size_t chunk = std::max<std::size_t>(options_.Limits.ChunkBytes, 1);
    errno = 0;  // the messages' system error is that of the last read
    if (!in_) {
      end_ = std::min(text_.size(), end_ + chunk);
      return true;
    }
    const std::size_t rest = end_ - begin_;
    if (begin_ > 0 && rest > 0)
      std::memmove(buffer_.Data(), buffer_.Data() + begin_, rest);
    buffer_.Reserve(rest + chunk, rest);
    in_->read(buffer_.Data() + rest, static_cast<std::streamsize>(chunk));
    begin_ = 0;
    end_ = rest + static_cast<std::size_t>(in_->gcount());
    return end_ > rest;
  }

  std::istream* in_ = nullptr;  // null: the text is text_
  std::string_view text_;
  const TPlacefileParseOptions& options_;
  TReadBuffer buffer_;
  std::size_t begin_ = 0, end_ = 0;  // the unread text: in buffer_, or the piece of text_ read
  std::uint64_t consumed_ = 0;
  bool skipLineFeed_ = false;
  bool stopped_ = false;
};

// A raw line prepared: cut at the first ";", trimmed, character 28 made 29 (then the line lives
// in Scratch). One pass over the raw line also finds the first ":", which ends a statement's
// keyword: Colon is its place in the prepared line, npos for a content line.
std::string_view PrepareRawLine(std::string_view Raw, std::string& Scratch, std::size_t& Colon) {
  constexpr auto none = std::string_view::npos;
  const char* const last = Raw.data() + Raw.size();
  const char* p = Raw.data();
  Colon = none;
  bool has28 = false;
  while ((p = FindAny<';', ':', '\x1C'>(p, last)) != last && *p != ';') {
    if (*p == ':' && Colon == none)
      Colon = static_cast<std::size_t>(p - Raw.data());
    has28 = has28 || *p == '\x1C';
    ++p;
  }
  std::string_view line = TrimView(Raw.substr(0, static_cast<std::size_t>(p - Raw.data())));
  if (Colon != none)
    Colon -= static_cast<std::size_t>(line.data() - Raw.data());
  if (has28) {
    Scratch.assign(line);
    std::replace(Scratch.begin(), Scratch.end(), '\x1C', '\x1D');
    line = Scratch;
  }
  return line;
}

// The arguments of a COLOR statement: red, green and blue separated by blanks or commas.
bool ReadColorArguments(std::string_view Arguments, TFields& Fields, TD3DColor& Color) {
  SplitAtCommasAndSpaces(TrimView(Arguments), Fields);
  std::int32_t r = 0, g = 0, b = 0;
  if (Fields.size() < 3 || !ReadColorByte(Fields[0], r) || !ReadColorByte(Fields[1], g) ||
      !ReadColorByte(Fields[2], b))
    return false;
  Color = gfx::MakeDeviceColor(255, r, g, b);
  return true;
}

enum class TBlock { None, Line, Triangles, Image, Polygon };

// What the lines before a stretch of a placefile leave behind that its statements read: the
// current colour (POLYGON) and the object depth (ICON, TEXT, END). Stretches that are parsed
// apart begin where no block is open (after an END line, or checked).
struct TCarry {
  TD3DColor Color = White;
  std::int32_t ObjectDepth = 0;
};

// A stretch of a placefile parsed from a given carry: its output with lines and texture indexes
// counted from the stretch's start, the carry it leaves, and which of the given carry it read.
struct TStretch {
  TPlacefileParseOutput Output;
  TCarry Start, End;
  bool ReadColor = false, SetColor = false, ReadDepth = false;
  bool OpenBlock = false;  // at its end, before the block was closed there
  std::int64_t Lines = 0, Vertices = 0;
  std::int32_t Images = 0;
};

// One pass over a placefile, or a stretch of one: the statements and content lines.
class TPlacefileParser {
public:
  // LargeText: the commands go to blocks of 2 MB pages.
  TPlacefileParser(const TPlacefileParseOptions& Options, const TWorldFile* World, TCarry Start,
                   bool LargeText)
      : limits_(Options.Limits),
        world_(World),
        start_(Start),
        color_(Start.Color),
        objectDepth_(Start.ObjectDepth) {
    if (LargeText)
      out_.Commands.UseLargePages();
  }

  TStretch Run(TLineSource& Source) {
    std::string_view raw;
    bool tooLong = false;
    while (out_.End == TPlacefileParseEnd::Complete && !stopped_ && Source.Next(raw, tooLong)) {
      if (Source.Consumed() > limits_.Bytes)
        Stop("Error: Placefile too large.");
      else if (tooLong)
        LogError("Error: Line too long.");
      else
        HandleRawLine(raw);
      ++line_;
    }
    const bool openBlock = block_ != TBlock::None;
    // Only an END fills a polygon: one that the text leaves open draws nothing.
    if (block_ == TBlock::Polygon)
      static_cast<TMapPlacefileDrawingCommand_Polygon*>(blockCommand_)->Contours.clear();
    EndBlock();
    if (Source.Stopped())
      out_.End = TPlacefileParseEnd::Cancelled;
    else if (Source.ReadFailed())  // a folder given as the file, or an I/O error
      out_.End = TPlacefileParseEnd::Unreadable;
    return {std::move(out_), start_,    {color_, objectDepth_},
            readColor_,      ownColor_, readDepth_,
            openBlock,       line_,     vertices_,
            images_};
  }

private:
  using THandler = void (TPlacefileParser::*)(std::string_view Arguments);
  struct TStatement {
    std::string_view Keyword;
    THandler Handler;
  };

  void HandleRawLine(std::string_view Raw) {
    std::size_t colon = 0;
    const std::string_view line = PrepareRawLine(Raw, prepared_, colon);
    HandleLine(line, colon);
  }

  void HandleLine(std::string_view Line, std::size_t Colon) {
    if (Colon == std::string_view::npos) {
      HandleContent(Line);
      return;
    }
    const std::string_view keyword = Line.substr(0, Colon);
    if (block_ != TBlock::None) {
      if (KeywordIs(keyword, "END"))
        EndBlock();
      return;
    }
    static constexpr TStatement statements[] = {
        {"END", &TPlacefileParser::End},
        {"TITLE", &TPlacefileParser::Title},
        {"THRESHOLD", &TPlacefileParser::Threshold},
        {"COLOR", &TPlacefileParser::Color},
        {"REFRESH", &TPlacefileParser::Refresh},
        {"REFRESHSECONDS", &TPlacefileParser::RefreshSeconds},
        {"ICONFILE", &TPlacefileParser::IconFile},
        {"ICON", &TPlacefileParser::Icon},
        {"FONT", &TPlacefileParser::Font},
        {"TEXT", &TPlacefileParser::Text},
        {"OBJECT", &TPlacefileParser::Object},
        {"LINE", &TPlacefileParser::Line},
        {"TRIANGLES", &TPlacefileParser::Triangles},
        {"IMAGE", &TPlacefileParser::Image},
        {"POLYGON", &TPlacefileParser::Polygon},
        {"PLACE", &TPlacefileParser::Place},
    };
    for (const TStatement& statement : statements)
      if (KeywordIs(keyword, statement.Keyword)) {
        (this->*statement.Handler)(Line.substr(Colon + 1));
        return;
      }
  }

  // ---- Statements ----

  void End(std::string_view) {
    if (!Append<TMapPlacefileDrawingCommand_ObjectEnd>())
      return;
    readDepth_ = true;
    if (--objectDepth_ < 0)
      LogError("Warning: Apparently extraneous End: statement.");
  }

  void Title(std::string_view Arguments) { out_.Title = std::string(TrimView(Arguments)); }

  void Threshold(std::string_view Arguments) {
    double distance = 0;
    if (!ReadNumber(Arguments, distance)) {
      LogError("Error: Threshold - bad data section.");
      return;
    }
    if (auto* command = Append<TMapPlacefileDrawingCommand_Threshold>())
      command->Miles = distance;
  }

  void Color(std::string_view Arguments) {
    TD3DColor color = 0;
    if (!ReadColorArguments(Arguments, fields_, color)) {
      LogError("Error: Color - bad data section.");
      return;
    }
    if (auto* command = Append<TMapPlacefileDrawingCommand_Color>()) {
      command->Color = color;
      color_ = color;
      ownColor_ = true;
    }
  }

  void Refresh(std::string_view Arguments) {
    ReadOptionalInteger(Arguments, out_.RefreshMinutes, "Error: Refresh - bad data section.");
  }

  void RefreshSeconds(std::string_view Arguments) {
    ReadOptionalInteger(Arguments, out_.RefreshSeconds,
                        "Error: RefreshSeconds - bad data section.");
  }

  void IconFile(std::string_view Arguments) {
    SplitAtCommas(Arguments, fields_);
    TPlacefileFileRequest request;
    const bool valid =
        fields_.size() >= 6 && ReadInteger(fields_[0], request.Number) && request.Number >= 1 &&
        request.Number <= 8 && ReadInteger(fields_[1], request.Width) &&
        ReadInteger(fields_[2], request.Height) && ReadInteger(fields_[3], request.HotX) &&
        ReadInteger(fields_[4], request.HotY) && request.Width > 0 && request.Height > 0;
    if (!valid) {
      Fatal("Error: IconFile - error assembling icon.");
      return;
    }
    request.Kind = TPlacefileFileRequest::TKind::IconFile;
    request.Line = line_;
    request.Name.assign(fields_[5]);
    out_.Files.push_back(std::move(request));
  }

  void Icon(std::string_view Arguments) {
    SplitQuoted(Arguments, 5, fields_);
    double lat = 0, lon = 0, angle = 0;
    std::int32_t file = 0, icon = 0;
    if (fields_.size() < 5 || !ReadNumber(fields_[0], lat) || !ReadNumber(fields_[1], lon) ||
        !ReadNumber(fields_[2], angle) || !ReadInteger(fields_[3], file) ||
        !ReadInteger(fields_[4], icon)) {
      LogError("Error: Icon - bad data section.");
      return;
    }
    if (auto* command = Append<TMapPlacefileDrawingCommand_Icon>()) {
      command->Position = StatementPosition(lat, lon);
      command->Angle = angle * std::numbers::pi / 180;
      command->FileNumber = file;
      command->IconNumber = icon;
      if (fields_.size() > 5)
        command->HoverText = KeepText(PlacefileText(fields_[5], false));
    }
  }

  void Font(std::string_view Arguments) {
    SplitAtCommas(Arguments, fields_);
    TPlacefileFontRequest request;
    if (fields_.size() < 4 || !ReadInteger(fields_[0], request.Number) || request.Number < 1 ||
        request.Number > 8 || !ReadInteger(fields_[1], request.Pixels) || request.Pixels < 1 ||
        request.Pixels > MaxPlacefileFontPixels || !ReadInteger(fields_[2], request.Flags)) {
      LogError("Error: Font - error assembling font.");
      return;
    }
    request.Line = line_;
    request.Face.assign(StripQuotesView(TrimView(fields_[3])));
    out_.Fonts.push_back(std::move(request));
  }

  void Text(std::string_view Arguments) {
    SplitQuoted(Arguments, 4, fields_);
    double lat = 0, lon = 0;
    std::int32_t font = 0;
    if (fields_.size() < 4 || !ReadNumber(fields_[0], lat) || !ReadNumber(fields_[1], lon) ||
        !ReadInteger(fields_[2], font)) {
      LogError("Error: Text - bad data section.");
      return;
    }
    if (auto* command = Append<TMapPlacefileDrawingCommand_Text>()) {
      command->Position = StatementPosition(lat, lon);
      command->FontNumber = font;
      command->Text = KeepText(PlacefileText(fields_[3], true));
      if (fields_.size() > 4)
        command->HoverText = KeepText(PlacefileText(fields_[4], true));
    }
  }

  void Object(std::string_view Arguments) {
    SplitAtCommas(Arguments, fields_);
    TMapPoint2D anchor;
    if (fields_.size() < 2 || !ReadMapPoint(fields_[0], fields_[1], anchor)) {
      LogError("Error: Object - error parsing statment.");
      return;
    }
    if (auto* command = Append<TMapPlacefileDrawingCommand_ObjectBegin>()) {
      command->Anchor = anchor;
      ++objectDepth_;
    }
  }

  void Line(std::string_view Arguments) {
    SplitQuoted(Arguments, 2, fields_);
    std::int32_t width = 0, flags = 0;
    const bool hasFlags = fields_.size() > 1 && !TrimView(fields_[1]).empty();
    if (!ReadInteger(fields_[0], width) || (hasFlags && !ReadInteger(fields_[1], flags))) {
      LogError("Error: Line - bad data header.");
      return;
    }
    if (auto* command = Append<TMapPlacefileDrawingCommand_Line>()) {
      command->Width = width;
      command->Flags = flags;
      if (fields_.size() > 2)
        command->HoverText = KeepText(PlacefileText(fields_[2], true));
      Open(TBlock::Line, command);
    }
  }

  void Triangles(std::string_view) {
    if (auto* command = Append<TMapPlacefileDrawingCommand_Triangle>())
      Open(TBlock::Triangles, command);
  }

  void Image(std::string_view Arguments) {
    auto* command = Append<TMapPlacefileDrawingCommand_Image>();
    if (!command)
      return;
    command->TextureIndex = images_++;
    TPlacefileFileRequest request;
    request.Kind = TPlacefileFileRequest::TKind::Image;
    request.Line = line_;
    request.Name.assign(TrimView(Arguments));
    out_.Files.push_back(std::move(request));
    Open(TBlock::Image, command);
  }

  void Polygon(std::string_view) {
    auto* command = Append<TMapPlacefileDrawingCommand_Polygon>();
    if (!command)
      return;
    command->DefaultColor = color_;
    polygonColor_ = color_;
    readColor_ = readColor_ || !ownColor_;
    hasFirstPoint_ = false;
    Open(TBlock::Polygon, command);
  }

  void Place(std::string_view Arguments) {
    SplitAtCommas(Arguments, fields_);
    TMapPoint2D position;
    if (fields_.size() < 3 || !ReadMapPoint(fields_[0], fields_[1], position)) {
      LogError("Error: Place - bad data section.");
      return;
    }
    if (auto* command = Append<TMapPlacefileDrawingCommand_Place>()) {
      command->Position = position;
      command->Label = KeepText(PlacefileText(fields_[2], false));
    }
  }

  // ---- Blocks ----

  void Open(TBlock Kind, TMapPlacefileDrawingCommand* Command) {
    block_ = Kind;
    blockCommand_ = Command;
  }

  void HandleContent(std::string_view Line) {
    if (block_ == TBlock::None)
      return;
    if (vertices_ >= limits_.Vertices) {
      Stop("Error: Too many vertices.");
      return;
    }
    SplitAtCommas(Line, fields_);
    switch (block_) {
      case TBlock::Line: LineVertex(); break;
      case TBlock::Triangles: TriangleVertex(); break;
      case TBlock::Image: ImageVertex(); break;
      case TBlock::Polygon: PolygonVertex(); break;
      case TBlock::None: break;
    }
  }

  void LineVertex() {
    TMapPoint2D point;
    if (fields_.size() < 2 || !ReadMapPoint(fields_[0], fields_[1], point)) {
      LogError("Error: Line - bad content datum.");
      return;
    }
    linePoints_.push_back(point);
    ++vertices_;
  }

  void TriangleVertex() {
    TPlacefileTriangleVertex vertex;
    if (fields_.size() < 2 || !ReadMapPoint(fields_[0], fields_[1], vertex.Position) ||
        !ReadVertexColor(fields_, vertex.HasColor, vertex.Color)) {
      Fatal("Error: Triangle - bad content datum.");
      return;
    }
    triangleVertices_.push_back(vertex);
    ++vertices_;
  }

  void ImageVertex() {
    TPlacefileImageVertex vertex;
    if (fields_.size() < 3 || !ReadMapPoint(fields_[0], fields_[1], vertex.Position) ||
        !ReadNumber(fields_[2], vertex.U) ||
        (fields_.size() > 3 && !ReadNumber(fields_[3], vertex.V))) {
      Fatal("Error: Image - bad content datum.");
      return;
    }
    imageVertices_.push_back(vertex);
    ++vertices_;
  }

  void PolygonVertex() {
    TMapPoint2D point;
    bool hasColor = false;
    TD3DColor color = 0;
    if (fields_.size() < 2 || !ReadMapPoint(fields_[0], fields_[1], point) ||
        !ReadVertexColor(fields_, hasColor, color)) {
      LogError("Error: Polygon - bad content datum.");
      out_.End = TPlacefileParseEnd::FormatError;
      return;
    }
    if (hasColor)
      polygonColor_ = color;
    auto& contours = static_cast<TMapPlacefileDrawingCommand_Polygon*>(blockCommand_)->Contours;
    ++vertices_;
    if (!hasFirstPoint_) {
      hasFirstPoint_ = true;
      firstPoint_ = point;
      contours.push_back({{point.X, point.Y, polygonColor_}});
      return;
    }
    // A return to the first point closes the contour; on an empty contour it starts one.
    if (point.X == firstPoint_.X && point.Y == firstPoint_.Y && !contours.back().empty()) {
      contours.back().push_back({firstPoint_.X, firstPoint_.Y, contours.back().front().Color});
      contours.emplace_back();
      return;
    }
    contours.back().push_back({point.X, point.Y, polygonColor_});
  }

  // The block's vertices go to its command; also at the end of the text, for a block left open.
  void EndBlock() {
    switch (block_) {
      case TBlock::Line:
        static_cast<TMapPlacefileDrawingCommand_Line*>(blockCommand_)->Points = Keep(linePoints_);
        break;
      case TBlock::Triangles:
        static_cast<TMapPlacefileDrawingCommand_Triangle*>(blockCommand_)->Vertices =
            Keep(triangleVertices_);
        break;
      case TBlock::Image:
        static_cast<TMapPlacefileDrawingCommand_Image*>(blockCommand_)->Vertices =
            Keep(imageVertices_);
        break;
      case TBlock::Polygon:
      case TBlock::None: break;
    }
    block_ = TBlock::None;
    blockCommand_ = nullptr;
  }

  // ---- Helpers ----

  void ReadOptionalInteger(std::string_view Field, std::optional<std::int32_t>& Value,
                           const char* Error) {
    std::int32_t number = 0;
    if (ReadInteger(Field, number))
      Value = number;
    else
      LogError(Error);
  }

  // The position of an ICON or TEXT statement: converted, or inside an object the two numbers as
  // they stand (second as X, first as Y).
  TMapPoint2D StatementPosition(double First, double Second) {
    readDepth_ = true;
    if (objectDepth_ > 0)
      return {Second, First};
    return ToMap(Second, First);
  }

  TMapPoint2D ToMap(double Lon, double Lat) const {
    if (!world_)
      return {};
    const TMapPoint point = GeoToMap(*world_, Lon, Lat);
    return {point.X, point.Y};
  }

  // Latitude and longitude fields as a map point.
  bool ReadMapPoint(std::string_view Latitude, std::string_view Longitude,
                    TMapPoint2D& Point) const {
    double lat = 0, lon = 0;
    if (!ReadNumber(Latitude, lat) || !ReadNumber(Longitude, lon))
      return false;
    Point = ToMap(lon, lat);
    return true;
  }

  template <class TCommand>
  TCommand* Append() {
    if (out_.Commands.size() >= limits_.Commands) {
      Stop("Error: Too many drawing commands.");
      return nullptr;
    }
    return &out_.Commands.Append<TCommand>();
  }

  // A block's vertices, gathered in Scratch, copied into the command list's memory.
  template <class T>
  std::span<const T> Keep(std::vector<T>& Scratch) {
    const std::span<const T> kept = out_.Commands.Keep(std::span<const T>(Scratch));
    Scratch.clear();
    return kept;
  }

  std::string_view KeepText(std::string_view Text) { return out_.Commands.KeepText(Text); }

  void LogError(const char* Message) {
    const int systemError = errno;
    if (out_.MessageCount++ < limits_.Messages)
      out_.Messages.push_back({Message, line_, systemError});
  }

  void Fatal(const char* Message) {
    LogError(Message);
    out_.End = TPlacefileParseEnd::Fatal;
  }

  // A placefile beyond the limits: what was read stays, the rest is left out.
  void Stop(const char* Message) {
    LogError(Message);
    stopped_ = true;
  }

  const TPlacefileLimits& limits_;
  const TWorldFile* world_;  // null: no georeference yet, every position (0, 0)
  const TCarry start_;
  TPlacefileParseOutput out_;
  std::int64_t line_ = 0;
  std::string prepared_;
  TFields fields_;
  TBlock block_ = TBlock::None;
  TMapPlacefileDrawingCommand* blockCommand_ = nullptr;
  std::vector<TMapPoint2D> linePoints_;  // the open block's vertices
  std::vector<TPlacefileTriangleVertex> triangleVertices_;
  std::vector<TPlacefileImageVertex> imageVertices_;
  TD3DColor color_;
  std::int32_t objectDepth_;
  bool readColor_ = false;  // a POLYGON took the colour given at the start
  bool ownColor_ = false;   // a COLOR statement has replaced it
  bool readDepth_ = false;  // a statement read the object depth
  std::int64_t vertices_ = 0;
  std::int32_t images_ = 0;
  TD3DColor polygonColor_ = White;
  bool hasFirstPoint_ = false;
  TMapPoint2D firstPoint_;
  bool stopped_ = false;
};

// ---- A placefile in memory, parsed in stretches at once ---------------------------------------

constexpr auto NoPlace = std::string_view::npos;
// The threads of a parse when the options leave their number to the machine, and the stretches
// per thread: several, so that a thread the system holds back leaves its share to the others.
constexpr unsigned MaxThreads = 8;
constexpr std::size_t StretchesPerThread = 4;
// How far after a cut the line that begins a stretch is looked for, and how far before a
// stretch the COLOR statement it most likely starts with.
constexpr std::size_t CutSearchBytes = 256u << 10;
constexpr std::size_t ColorSearchBytes = 16u << 10;

// The start of the first line that begins after From (a line feed always ends a line), or NoPlace.
std::size_t LineStartAfter(std::string_view Text, std::size_t From) {
  const std::size_t feed = Text.find('\n', From);
  return feed == NoPlace ? NoPlace : feed + 1;
}

// A statement line met by a stretch search: keyword, arguments, and where the line begins and
// ends (after its line end, CR LF counted whole).
struct TStatementLine {
  std::string_view Keyword, Arguments;
  std::size_t Begin = 0, End = 0;
};

// Hands each statement line of Lines (whole lines) to Each until Each returns true.
template <class TEach>
void ForEachStatement(std::string_view Lines, const TPlacefileLimits& Limits, TEach Each) {
  TPlacefileParseOptions options;
  options.Limits = Limits;
  TLineSource source(Lines, options);
  std::string scratch;
  std::string_view raw;
  bool tooLong = false;
  for (std::size_t begin = 0; source.Next(raw, tooLong);) {
    auto end = static_cast<std::size_t>(source.Consumed());
    if (Lines[end - 1] == '\r' && end < Lines.size() && Lines[end] == '\n')
      ++end;
    std::size_t colon = 0;
    const std::string_view line =
        tooLong ? std::string_view() : PrepareRawLine(raw, scratch, colon);
    if (!tooLong && colon != NoPlace &&
        Each(TStatementLine{line.substr(0, colon), line.substr(colon + 1), begin, end}))
      return;
    begin = end;
  }
}

// Where a stretch may begin, looked for in the lines after From: after the first END line (no
// block is open after one, whatever the lines before it held), else before the first statement
// line (the merge checks that no block was open there); NoPlace when there is neither.
std::size_t StretchCut(std::string_view Text, std::size_t From, const TPlacefileLimits& Limits) {
  const std::size_t start = LineStartAfter(Text, From);
  if (start == NoPlace)
    return NoPlace;
  std::string_view window = Text.substr(start, CutSearchBytes);
  if (start + window.size() < Text.size())
    window = window.substr(0, window.rfind('\n') + 1);  // whole lines only
  std::size_t cut = NoPlace;
  ForEachStatement(window, Limits, [&](const TStatementLine& Line) {
    if (KeywordIs(Line.Keyword, "END")) {
      cut = Line.End;
      return true;
    }
    if (cut == NoPlace)
      cut = Line.Begin;
    return false;
  });
  return cut == NoPlace ? NoPlace : start + cut;
}

unsigned ParseThreads(const TPlacefileParseOptions& Options) {
  return Options.Threads > 0 ? Options.Threads
                             : std::clamp(std::thread::hardware_concurrency(), 1u, MaxThreads);
}

// The offsets at which the stretches of Text begin, and its end.
std::vector<std::size_t> StretchCuts(std::string_view Text, const TPlacefileParseOptions& Options) {
  const unsigned threads = ParseThreads(Options);
  const std::size_t count = std::min(threads > 1 ? threads * StretchesPerThread : 1,
                                     Text.size() / std::max<std::size_t>(Options.StretchBytes, 1));
  std::vector<std::size_t> cuts{0};
  for (std::size_t i = 1; i < count; ++i) {
    const std::size_t cut = StretchCut(Text, Text.size() / count * i, Options.Limits);
    if (cut != NoPlace && cut > cuts.back() && cut < Text.size())
      cuts.push_back(cut);
  }
  cuts.push_back(Text.size());
  return cuts;
}

// The carry a stretch beginning at At most likely starts with: the colour of the last COLOR
// statement shortly before it, and no open object.
TCarry GuessCarry(std::string_view Text, std::size_t At, const TPlacefileLimits& Limits) {
  TCarry carry;
  const std::size_t from = At > ColorSearchBytes ? LineStartAfter(Text, At - ColorSearchBytes) : 0;
  if (from >= At)
    return carry;
  TFields fields;
  ForEachStatement(Text.substr(from, At - from), Limits, [&](const TStatementLine& Line) {
    TD3DColor color = 0;
    if (KeywordIs(Line.Keyword, "COLOR") && ReadColorArguments(Line.Arguments, fields, color))
      carry.Color = color;
    return false;
  });
  return carry;
}

// Whether a stretch parsed from a guessed carry reads as it does from the true one.
bool Holds(const TStretch& Stretch, const TCarry& True) {
  return (!Stretch.ReadColor || Stretch.Start.Color == True.Color) &&
         (!Stretch.ReadDepth || Stretch.Start.ObjectDepth == True.ObjectDepth);
}

TStretch ParseStretch(std::string_view Text, const TPlacefileParseOptions& Options,
                      const TWorldFile* World, TCarry Start, bool LargeText) {
  TLineSource source(Text, Options);
  return TPlacefileParser(Options, World, Start, LargeText).Run(source);
}

// Appends a stretch parsed after the ones in Out, which hold Lines lines and Images images.
void AppendStretch(TPlacefileParseOutput& Out, TStretch& Stretch, std::int64_t Lines,
                   std::int32_t Images, std::size_t MaxMessages) {
  TPlacefileParseOutput& part = Stretch.Output;
  if (part.Title)
    Out.Title = std::move(part.Title);
  if (part.RefreshMinutes)
    Out.RefreshMinutes = part.RefreshMinutes;
  if (part.RefreshSeconds)
    Out.RefreshSeconds = part.RefreshSeconds;
  for (TPlacefileFontRequest& font : part.Fonts) {
    font.Line += Lines;
    Out.Fonts.push_back(std::move(font));
  }
  for (TPlacefileFileRequest& file : part.Files) {
    file.Line += Lines;
    Out.Files.push_back(std::move(file));
  }
  for (TPlacefileMessage& message : part.Messages)
    if (Out.Messages.size() < MaxMessages) {
      message.Line += Lines;
      Out.Messages.push_back(std::move(message));
    }
  Out.MessageCount += part.MessageCount;
  if (Images > 0 && Stretch.Images > 0)
    for (TMapPlacefileDrawingCommand* command : part.Commands)
      if (command->Kind() == TPlacefileCommandKind::Image)
        static_cast<TMapPlacefileDrawingCommand_Image*>(command)->TextureIndex += Images;
  Out.Commands.Splice(std::move(part.Commands));
  Out.End = part.End;
}

// The whole text in memory: its stretches are parsed on several threads, each from a guess at
// what the lines before it leave behind; in file order, a stretch that read a guess proven wrong
// is parsed again from the truth. The output is that of one pass over the text.
TPlacefileParseOutput ParseInStretches(std::string_view Text, const TPlacefileParseOptions& Options,
                                       const TWorldFile* World) {
  const std::vector<std::size_t> cuts = StretchCuts(Text, Options);
  const auto stretchText = [&](std::size_t I) {
    return Text.substr(cuts[I], cuts[I + 1] - cuts[I]);
  };
  const bool large = Text.size() >= LargeTextBytes;
  std::vector<TStretch> stretches(cuts.size() - 1);
  std::vector<std::exception_ptr> failures(stretches.size());
  std::atomic<std::size_t> next = 0;
  const auto work = [&] {
    for (std::size_t i = 0; (i = next++) < stretches.size();) {
      try {
        const TCarry guess = i == 0 ? TCarry{} : GuessCarry(Text, cuts[i], Options.Limits);
        stretches[i] = ParseStretch(stretchText(i), Options, World, guess, large);
      } catch (...) {
        failures[i] = std::current_exception();
      }
    }
  };
  {
    std::vector<std::jthread> threads;
    const std::size_t count = std::min<std::size_t>(ParseThreads(Options), stretches.size());
    try {
      while (threads.size() + 1 < count)
        threads.emplace_back(work);
    } catch (const std::system_error&) {
      // Fewer threads: the ones there are take the rest.
    }
    work();
  }
  for (const std::exception_ptr& failure : failures)
    if (failure)
      std::rethrow_exception(failure);

  std::size_t commands = 0;
  for (const TStretch& stretch : stretches)
    commands += stretch.Output.Commands.size();
  TStretch& first = stretches[0];
  TPlacefileParseOutput out = std::move(first.Output);
  out.Commands.Reserve(commands);
  TCarry carry = first.End;
  std::int64_t lines = first.Lines, vertices = first.Vertices;
  std::int32_t images = first.Images;
  bool onePass = false;
  for (std::size_t i = 1; i < stretches.size() && out.End == TPlacefileParseEnd::Complete; ++i) {
    if ((onePass = stretches[i - 1].OpenBlock))
      break;
    if (!Holds(stretches[i], carry))
      stretches[i] = ParseStretch(stretchText(i), Options, World, carry, large);
    TStretch& stretch = stretches[i];
    AppendStretch(out, stretch, lines, images, Options.Limits.Messages);
    carry = {stretch.SetColor ? stretch.End.Color : carry.Color,
             carry.ObjectDepth + stretch.End.ObjectDepth - stretch.Start.ObjectDepth};
    lines += stretch.Lines;
    vertices += stretch.Vertices;
    images += stretch.Images;
  }
  if (out.End == TPlacefileParseEnd::Cancelled)
    return out;
  // The command and vertex limits count over the whole text: near them it is parsed in one pass,
  // as it is when a stretch began inside a block.
  if (onePass || (stretches.size() > 1 && (out.Commands.size() >= Options.Limits.Commands ||
                                           vertices >= Options.Limits.Vertices)))
    return ParseStretch(Text, Options, World, {}, large).Output;
  return out;
}

// A text read whole (within the size limit) is parsed in stretches; else in one pass as read.
TPlacefileParseOutput Parse(TLineSource& Source, const TPlacefileParseOptions& Options) {
  const TWorldFile* world = Options.World ? Options.World : ActiveWorldFile();
  if (Source.ReadAll(Options.Limits.Bytes))
    return ParseInStretches(Source.Unread(), Options, world);
  return TPlacefileParser(Options, world, {}, Source.Unread().size() >= LargeTextBytes)
      .Run(Source)
      .Output;
}

}  // namespace

TPlacefileParseOutput ParsePlacefile(std::istream& In, const TPlacefileParseOptions& Options) {
  TLineSource source(In, Options);
  return Parse(source, Options);
}

TPlacefileParseOutput ParsePlacefile(std::string_view Text, const TPlacefileParseOptions& Options) {
  TLineSource source(Text, Options);
  return Parse(source, Options);
}

// ---- The command list -----------------------------------------------------------------------

namespace {

constexpr std::size_t CommandBlockBytes = LargePageBytes;
// Vertex lists above this size get a block of their own, so that standard blocks stay well used.
constexpr std::size_t LargeAllocationBytes = CommandBlockBytes / 4;
// Freed standard blocks kept for later lists: enough for a parse of the largest placefiles seen.
constexpr std::size_t PooledCommandBlocks = 32;

struct TCommandBlockPool {
  std::mutex Mutex;
  std::vector<TPlacefileBlock> Blocks;
};

// Never destroyed, so that a command list freed during the program's exit still finds it.
TCommandBlockPool& CommandBlockPool() {
  static auto* pool = new TCommandBlockPool;
  return *pool;
}

TPlacefileBlock TakeCommandBlock(bool LargePages) {
  TCommandBlockPool& pool = CommandBlockPool();
  {
    std::lock_guard lock(pool.Mutex);
    if (!pool.Blocks.empty()) {
      TPlacefileBlock block = std::move(pool.Blocks.back());
      pool.Blocks.pop_back();
      return block;
    }
  }
  return MapBlock(CommandBlockBytes, LargePages);
}

void ReturnCommandBlocks(std::vector<TPlacefileBlock>& Blocks) {
  TCommandBlockPool& pool = CommandBlockPool();
  std::lock_guard lock(pool.Mutex);
  for (auto& block : Blocks)
    if (pool.Blocks.size() < PooledCommandBlocks)
      pool.Blocks.push_back(std::move(block));
  Blocks.clear();
}

}  // namespace

TPlacefileCommands::TPlacefileCommands(TPlacefileCommands&& Other) noexcept
    : items_(std::exchange(Other.items_, {})),
      blocks_(std::exchange(Other.blocks_, {})),
      largeBlocks_(std::exchange(Other.largeBlocks_, {})),
      next_(std::exchange(Other.next_, nullptr)),
      left_(std::exchange(Other.left_, 0)),
      largePages_(std::exchange(Other.largePages_, false)) {}

TPlacefileCommands& TPlacefileCommands::operator=(TPlacefileCommands&& Other) noexcept {
  if (this != &Other) {
    Destroy();
    items_ = std::exchange(Other.items_, {});
    blocks_ = std::exchange(Other.blocks_, {});
    largeBlocks_ = std::exchange(Other.largeBlocks_, {});
    next_ = std::exchange(Other.next_, nullptr);
    left_ = std::exchange(Other.left_, 0);
    largePages_ = std::exchange(Other.largePages_, false);
  }
  return *this;
}

TPlacefileCommands::~TPlacefileCommands() { Destroy(); }

TPlacefileCommands::TPlace TPlacefileCommands::PlaceOfLast(const void* Command) const {
  static_assert(CommandBlockBytes / CommandAlignment <= std::size_t(1) << OffsetBits);
  const auto offset =
      static_cast<std::size_t>(static_cast<const std::byte*>(Command) - blocks_.back().get());
  // The other bits number the blocks: 2^14 of 2 MB, beyond what the parse limits allow.
  assert(blocks_.size() <= std::size_t(1) << (32 - OffsetBits));
  return static_cast<TPlace>(((blocks_.size() - 1) << OffsetBits) | offset / CommandAlignment);
}

// This list goes on filling its own last block; the rest of Other's last block stays unused. An
// empty list takes Other's command list as it is rather than copying a large one; otherwise the
// places of Other's commands move on by this list's blocks, which Other's follow.
void TPlacefileCommands::Splice(TPlacefileCommands&& Other) {
  Other.ReleaseFreeRest();
  const auto shift = static_cast<TPlace>(blocks_.size() << OffsetBits);
  if (items_.empty() && blocks_.empty())
    items_.swap(Other.items_);
  else
    for (const TPlace place : Other.items_)
      items_.push_back(place + shift);
  std::move(Other.blocks_.begin(), Other.blocks_.end(), std::back_inserter(blocks_));
  std::move(Other.largeBlocks_.begin(), Other.largeBlocks_.end(), std::back_inserter(largeBlocks_));
  Other.items_.clear();
  Other.blocks_.clear();
  Other.largeBlocks_.clear();
  Other.next_ = nullptr;
  Other.left_ = 0;
}

void* TPlacefileCommands::Allocate(std::size_t Bytes, std::size_t Alignment) {
  if (Bytes > LargeAllocationBytes) {
    largeBlocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(Bytes));
    return largeBlocks_.back().get();
  }
  void* at = next_;
  if (!next_ || !std::align(Alignment, Bytes, at, left_)) {
    blocks_.push_back(TakeCommandBlock(largePages_));
    at = blocks_.back().get();
    left_ = CommandBlockBytes;
  }
  next_ = static_cast<std::byte*>(at) + Bytes;
  left_ -= Bytes;
  return at;
}

// The pages of the last block's free rest go back to the system (a block in 2 MB pages would
// otherwise hold them all); they return, cleared, when the block is used again.
void TPlacefileCommands::ReleaseFreeRest() {
  if (!next_)
    return;
  const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto from = (reinterpret_cast<std::uintptr_t>(next_) + page - 1) & ~(page - 1);
  const auto to = reinterpret_cast<std::uintptr_t>(next_) + left_;  // the block's end
  if (to > from)
    madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
}

// The commands' own destructors free what they hold outside the blocks (polygons).
void TPlacefileCommands::Destroy() {
  for (TMapPlacefileDrawingCommand* command : *this)
    command->~TMapPlacefileDrawingCommand();
  items_.clear();
  ReturnCommandBlocks(blocks_);
  largeBlocks_.clear();
  next_ = nullptr;
  left_ = 0;
}

// ---- Text helpers ---------------------------------------------------------------------------

void SplitPlacefileLine(const std::string& Text, std::int32_t JoinFrom, TExplodeArray& Fields) {
  TFields views;
  SplitQuoted(Text, JoinFrom, views);
  Fields.assign(views.begin(), views.end());
}

std::string PreparePlacefileLine(const std::string& Line) {
  std::string prepared(TrimView(std::string_view(Line).substr(0, Line.find(';'))));
  std::replace(prepared.begin(), prepared.end(), '\x1C', '\x1D');
  return prepared;
}

std::string PlacefileText(std::string_view Field, bool EmptyRule) {
  const std::string text = WithAllReplaced(StripQuotesView(TrimView(Field)), "\\n", "\r\n");
  if (EmptyRule) {
    const std::string_view trimmed = TrimView(text);
    if (trimmed == "\"\"" || trimmed == "\"\",")
      return {};
  }
  return text;
}

}  // namespace sq
