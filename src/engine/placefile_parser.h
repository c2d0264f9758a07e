#pragma once
// The placefile parser: placefile text in, plain data out. It reads a stream (or bytes), parses
// stretches of a large text on several threads, and returns the drawing commands in file order, the
// layer's title and refresh values, the FONT, ICONFILE and IMAGE statements as requests with their
// line numbers, and the messages of the error log. It opens no files and makes no fonts, sprites or
// textures: the layer turns the requests into those on the main thread.
//
// Placefiles come from strangers' servers: every statement is checked, a bad one becomes a
// message of its line, and the sizes of lines, files, command lists and vertex lists are capped.

#include <cstdint>
#include <functional>
#include <istream>
#include <iterator>
#include <memory>
#include <cstddef>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/tesselation.h"
#include "foundations/coordinates.h"
#include "foundations/globals.h"
#include "gfx/device_types.h"

namespace sq {

// ---- Drawing commands ----------------------------------------------------------------------
// Their positions are map columns and rows without a height: a large placefile holds hundreds of
// thousands of them.

enum class TPlacefileCommandKind {
  Threshold,
  Color,
  Icon,
  ObjectBegin,
  ObjectEnd,
  Text,
  Line,
  Triangle,
  Image,
  Polygon,
  Place
};

// The base of the drawing commands. Kind names the class, so that the loops over a large
// placefile's commands switch on it instead of testing each class in turn.
class TMapPlacefileDrawingCommand {
public:
  virtual ~TMapPlacefileDrawingCommand() = default;
  virtual TPlacefileCommandKind Kind() const = 0;
};

// The commands that follow are drawn only while the map scale does not exceed Threshold.
class TMapPlacefileDrawingCommand_Threshold : public TMapPlacefileDrawingCommand {
public:
  TPlacefileCommandKind Kind() const override { return TPlacefileCommandKind::Threshold; }
  double Miles = 0;      // the statement's number: nautical miles of view height
  double Threshold = 0;  // the map scale of that view height, set when the layer is placed
};

class TMapPlacefileDrawingCommand_Color : public TMapPlacefileDrawingCommand {
public:
  TPlacefileCommandKind Kind() const override { return TPlacefileCommandKind::Color; }
  TD3DColor Color = 0;
};

class TMapPlacefileDrawingCommand_Icon : public TMapPlacefileDrawingCommand {
public:
  TPlacefileCommandKind Kind() const override { return TPlacefileCommandKind::Icon; }
  TMapPoint2D Position;  // map point; inside an object the statement's numbers (X second, Y first)
  std::int32_t FileNumber = 0;
  std::int32_t IconNumber = 0;
  double Angle = 0;            // radians
  std::string_view HoverText;  // in the command list's memory
};

class TMapPlacefileDrawingCommand_ObjectBegin : public TMapPlacefileDrawingCommand {
public:
  TPlacefileCommandKind Kind() const override { return TPlacefileCommandKind::ObjectBegin; }
  TMapPoint2D Anchor;
};

class TMapPlacefileDrawingCommand_ObjectEnd : public TMapPlacefileDrawingCommand {
public:
  TPlacefileCommandKind Kind() const override { return TPlacefileCommandKind::ObjectEnd; }
};

class TMapPlacefileDrawingCommand_Text : public TMapPlacefileDrawingCommand {
public:
  TPlacefileCommandKind Kind() const override { return TPlacefileCommandKind::Text; }
  TMapPoint2D Position;  // as for icons
  std::int32_t FontNumber = 0;
  std::string_view Text;  // these in the command list's memory
  std::string_view HoverText;
};

class TMapPlacefileDrawingCommand_Line : public TMapPlacefileDrawingCommand {
public:
  TPlacefileCommandKind Kind() const override { return TPlacefileCommandKind::Line; }
  std::int32_t Width = 0;
  std::int32_t Flags = 0;
  std::string_view HoverText;  // these in the command list's memory
  std::span<const TMapPoint2D> Points;
};

struct TPlacefileTriangleVertex {
  TMapPoint2D Position;
  bool HasColor = false;
  TD3DColor Color = 0;
};

class TMapPlacefileDrawingCommand_Triangle : public TMapPlacefileDrawingCommand {
public:
  TPlacefileCommandKind Kind() const override { return TPlacefileCommandKind::Triangle; }
  std::span<const TPlacefileTriangleVertex> Vertices;  // in the command list's memory
};

struct TPlacefileImageVertex {
  TMapPoint2D Position;
  double U = 0, V = 0;
};

class TMapPlacefileDrawingCommand_Image : public TMapPlacefileDrawingCommand {
public:
  TPlacefileCommandKind Kind() const override { return TPlacefileCommandKind::Image; }
  std::int32_t TextureIndex = 0;  // into the layer's Textures: the IMAGE statements counted
  std::span<const TPlacefileImageVertex> Vertices;  // in the command list's memory
};

class TMapPlacefileDrawingCommand_Polygon : public TMapPlacefileDrawingCommand {
public:
  TPlacefileCommandKind Kind() const override { return TPlacefileCommandKind::Polygon; }
  // One triangle list per closed contour (world coordinates, row as -Y, with the vertex
  // colours), made from Contours when the layer is placed.
  std::vector<std::vector<gfx::ColoredVertex>> Geometry;
  std::vector<TPolygonTesselatorColorVertices> Contours;  // emptied once tessellated
  TD3DColor DefaultColor = 0;  // the current colour at the POLYGON statement
};

class TMapPlacefileDrawingCommand_Place : public TMapPlacefileDrawingCommand {
public:
  TPlacefileCommandKind Kind() const override { return TPlacefileCommandKind::Place; }
  TMapPoint2D Position;
  std::string_view Label;  // in the command list's memory
};

// Memory mapped whole for large parse buffers, unmapped when freed.
struct TPlacefileBlockUnmap {
  std::size_t Bytes = 0;
  void operator()(std::byte* Block) const;
};
using TPlacefileBlock = std::unique_ptr<std::byte[], TPlacefileBlockUnmap>;

// The drawing commands of a layer in file order. The commands and their vertex lists live in
// memory blocks that the list owns, so that a placefile of hundreds of thousands of commands costs
// a few large allocations, not several per command. The blocks of a freed list are kept for the
// next one (up to a cap): a placefile parsed again at its refresh reuses memory already mapped.
// The list holds each command as its place in the blocks in 4 bytes, half a pointer's size.
class TPlacefileCommands {
  // A command's place: the number of its block in blocks_, then its offset there in steps of
  // CommandAlignment (every command holds a pointer, so its offset is a multiple of that).
  using TPlace = std::uint32_t;
  static constexpr unsigned OffsetBits = 18;
  static constexpr std::size_t CommandAlignment = alignof(void*);

public:
  class TIterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = TMapPlacefileDrawingCommand*;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = value_type;

    TIterator() = default;
    TIterator(const TPlacefileCommands* List, const TPlace* At) : list_(List), at_(At) {}
    TMapPlacefileDrawingCommand* operator*() const { return list_->CommandAt(*at_); }
    TIterator& operator++() {
      ++at_;
      return *this;
    }
    TIterator operator++(int) {
      TIterator before = *this;
      ++at_;
      return before;
    }
    friend bool operator==(const TIterator& A, const TIterator& B) { return A.at_ == B.at_; }

  private:
    const TPlacefileCommands* list_ = nullptr;
    const TPlace* at_ = nullptr;
  };

  TPlacefileCommands() = default;
  TPlacefileCommands(TPlacefileCommands&& Other) noexcept;
  TPlacefileCommands& operator=(TPlacefileCommands&& Other) noexcept;
  ~TPlacefileCommands();

  // A new command of type TCommand at the end.
  template <class TCommand>
  TCommand& Append() {
    static_assert(std::is_nothrow_default_constructible_v<TCommand> &&
                  alignof(TCommand) % CommandAlignment == 0 &&
                  alignof(TCommand) <= alignof(std::max_align_t));
    // Should the list fail to grow, the command just made is left in the block unlisted: it holds
    // nothing yet that its destructor would have to free.
    auto* command = new (Allocate(sizeof(TCommand), alignof(TCommand))) TCommand();
    items_.push_back(PlaceOfLast(command));
    return *command;
  }

  // A copy of Items in the list's memory, for a command's vertex list.
  template <class T>
  std::span<const T> Keep(std::span<const T> Items) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T> &&
                  alignof(T) <= alignof(std::max_align_t));
    if (Items.empty())
      return {};
    T* copy = static_cast<T*>(Allocate(Items.size_bytes(), alignof(T)));
    std::uninitialized_copy(Items.begin(), Items.end(), copy);
    return {copy, Items.size()};
  }
  // A copy of Text in the list's memory, for a command's text.
  std::string_view KeepText(std::string_view Text) {
    const std::span<const char> kept = Keep(std::span<const char>(Text));
    return {kept.data(), kept.size()};
  }

  // Moves Other's commands to the end, with the memory they live in.
  void Splice(TPlacefileCommands&& Other);
  // Room for Count commands in all, for lists about to be spliced.
  void Reserve(std::size_t Count) { items_.reserve(Count); }
  // For a large list: fresh blocks in 2 MB pages where the system offers them (a small list keeps
  // small pages, of which only those it fills take memory).
  void UseLargePages() { largePages_ = true; }

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  TMapPlacefileDrawingCommand* operator[](std::size_t Index) const {
    return CommandAt(items_[Index]);
  }
  TIterator begin() const { return {this, items_.data()}; }
  TIterator end() const { return {this, items_.data() + items_.size()}; }

private:
  TMapPlacefileDrawingCommand* CommandAt(TPlace Place) const {
    return reinterpret_cast<TMapPlacefileDrawingCommand*>(
        blocks_[Place >> OffsetBits].get() +
        (Place & ((TPlace(1) << OffsetBits) - 1)) * CommandAlignment);
  }
  // The place of Command, just made in the last standard block (commands are far smaller than
  // what gets a block of its own).
  TPlace PlaceOfLast(const void* Command) const;
  void* Allocate(std::size_t Bytes, std::size_t Alignment);
  void ReleaseFreeRest();
  void Destroy();

  std::vector<TPlace> items_;
  std::vector<TPlacefileBlock> blocks_;  // the standard-size ones pooled when freed
  std::vector<std::unique_ptr<std::byte[]>> largeBlocks_;  // one large vertex list each
  std::byte* next_ = nullptr;  // the free rest of the last standard block
  std::size_t left_ = 0;
  bool largePages_ = false;
};

// ---- What a parse returns ------------------------------------------------------------------

// A FONT statement: font Number (1..8) of Pixels height, Flags 1 bold, 2 italic.
struct TPlacefileFontRequest {
  std::int64_t Line = 0;
  std::int32_t Number = 0, Pixels = 0, Flags = 0;
  std::string Face;
};

// An ICONFILE or IMAGE statement: the file Name as written. An icon file has its Number (1..8),
// icon size and hot spot; an image's texture is the next entry of the layer's Textures.
struct TPlacefileFileRequest {
  enum class TKind { IconFile, Image };
  TKind Kind = TKind::IconFile;
  std::int64_t Line = 0;
  std::int32_t Number = 0, Width = 0, Height = 0, HotX = 0, HotY = 0;
  std::string Name;
};

// One message of the error log, with the system error code at the moment it was made.
struct TPlacefileMessage {
  std::string Text;
  std::int64_t Line = 0;
  int SystemError = 0;
};

enum class TPlacefileParseEnd {
  Complete,     // the whole text was read (or as much as the limits allow)
  Fatal,        // a statement that makes the layer unusable; its message is the last one
  FormatError,  // a bad polygon vertex
  Cancelled,    // the caller asked the parse to stop
  Unreadable    // the file opened but could not be read (a folder, an I/O error)
};

struct TPlacefileParseOutput {
  TPlacefileParseEnd End = TPlacefileParseEnd::Complete;
  // The last TITLE, REFRESH and REFRESHSECONDS values read, if any.
  std::optional<std::string> Title;
  std::optional<std::int32_t> RefreshMinutes, RefreshSeconds;
  TPlacefileCommands Commands;
  std::vector<TPlacefileFontRequest> Fonts;
  std::vector<TPlacefileFileRequest> Files;
  std::vector<TPlacefileMessage> Messages;  // at most Limits.Messages, in line order
  std::size_t MessageCount = 0;             // also those left out
};

// Limits against placefiles that would take unbounded memory or time. A line beyond LineLength
// is an error of that line; beyond Bytes, Commands or Vertices the parse logs an error and keeps
// what it read. The text is read in pieces of ChunkBytes, between which a parse may be stopped;
// a text of at most Bytes is read whole before it is parsed.
struct TPlacefileLimits {
  std::size_t LineLength = 1u << 20;
  std::uint64_t Bytes = 64u << 20;
  std::size_t Commands = 2'000'000;
  std::int64_t Vertices = 4'000'000;
  std::size_t Messages = 1000;  // further messages are left out of the error log
  std::size_t ChunkBytes = 1u << 20;
  friend bool operator==(const TPlacefileLimits&, const TPlacefileLimits&) = default;
};
inline constexpr std::int32_t MaxPlacefileFontPixels = 256;

struct TPlacefileParseOptions {
  TPlacefileLimits Limits;
  // Asked before each piece of text is read and before each piece of a stretch is parsed, from
  // the threads of the parse at once; true stops the parse (End Cancelled).
  std::function<bool()> Cancelled;
  // The georeference positions are converted with; null: the active world file. A parse off the
  // main thread brings its own.
  const TWorldFile* World = nullptr;
  // A text read whole is parsed in stretches of at least StretchBytes on up to Threads threads
  // (0: one per processor, at most 8; 1: in one pass). The output is that of one pass.
  std::size_t StretchBytes = 1u << 20;
  unsigned Threads = 0;
};

// Parses placefile text. Positions are converted with Options.World or the active world file.
TPlacefileParseOutput ParsePlacefile(std::istream& In, const TPlacefileParseOptions& Options);
TPlacefileParseOutput ParsePlacefile(std::string_view Text, const TPlacefileParseOptions& Options);

// ---- Text helpers --------------------------------------------------------------------------

// Splits Text at commas outside double quotes; with JoinFrom >= 0, field JoinFrom gets every
// later field appended after a ",". Quotes stay.
void SplitPlacefileLine(const std::string& Text, std::int32_t JoinFrom, TExplodeArray& Fields);

// A raw line as the parser reads it: cut at the first ";", character 28 made 29, trimmed.
std::string PreparePlacefileLine(const std::string& Line);

// A text field: trimmed, one pair of surrounding quotes removed, "\n" made a line break; with
// EmptyRule a text of two quotes (and a comma) alone becomes empty.
std::string PlacefileText(std::string_view Field, bool EmptyRule);

}  // namespace sq
