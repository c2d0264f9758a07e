#include "engine/placefile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <numbers>
#include <string_view>

#include "engine/placefile_files.h"
#include "engine/render.h"
#include "foundations/numbers.h"
#include "gfx/device_types.h"

namespace sq {

TPlacefileHooks PlacefileHooks;
TPlacefileLimits PlacefileLimits;
std::string PlacefileCacheFolder;

std::string PlacefileSlotFolder(std::int32_t Slot) {
  return PlacefileCacheFolder + std::to_string(Slot) + "/";
}

namespace {

constexpr TD3DColor White = gfx::MakeDeviceColor(255, 255, 255, 255);

bool ReadNumber(const std::string& Field, double& Value) {
  return TryStrToFloat(Trim(Field), Value) && std::isfinite(Value);
}

bool ReadInteger(const std::string& Field, std::int32_t& Value) {
  double number = 0;
  if (!ReadNumber(Field, number) || std::fabs(number) > std::numeric_limits<std::int32_t>::max())
    return false;
  Value = static_cast<std::int32_t>(Round(number));
  return true;
}

bool ReadColorByte(const std::string& Field, std::int32_t& Value) {
  return ReadInteger(Field, Value) && Value >= 0 && Value <= 255;
}

// Latitude and longitude fields as a map point.
bool ReadMapPoint(const std::string& Latitude, const std::string& Longitude, TMapPoint& Point) {
  double lat = 0, lon = 0;
  if (!ReadNumber(Latitude, lat) || !ReadNumber(Longitude, lon))
    return false;
  Point = GeoPointToMap(MakeMapPoint(lon, lat, 0), false);
  return true;
}

// The colour fields of a Triangles or Polygon vertex (fields 2 on): none, red green blue, or red
// green blue alpha. False for an incomplete colour or a value outside 0..255.
bool ReadVertexColor(const TExplodeArray& Fields, bool& HasColor, TD3DColor& Color) {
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

enum class TBlock { None, Line, Triangles, Image, Polygon };

// One pass over a placefile: the statements and content lines of Parse.
class TPlacefileParser {
public:
  TPlacefileParser(TMapPlacefileLayer& Layer, std::string FileName, std::int64_t FirstLine)
      : layer_(Layer), fileName_(std::move(FileName)), line_(FirstLine) {}

  // Reads from the current line to the end, or to a fatal error or an interruption.
  TPlacefileParseResult Run(TTextFile& Reader) {
    std::string raw;
    bool tooLong = false;
    while (result_ == TPlacefileParseResult::Placed && !stopped_ && NextLine(Reader, raw, tooLong)) {
      if (Reader.Consumed() > PlacefileLimits.Bytes)
        Stop("Error: Placefile too large.");
      else if (tooLong)
        layer_.LogError("Error: Line too long.", line_);
      else
        HandleLine(PreparePlacefileLine(raw));
      ++line_;
    }
    return result_;
  }

  // The next line of Reader; a read error (a folder given as the file) ends the file, noted in
  // the layer's error log.
  bool NextLine(TTextFile& Reader, std::string& Raw, bool& TooLong) {
    try {
      return Reader.ReadLine(Raw, TooLong);
    } catch (const EInOutError& error) {
      layer_.LogError(std::string("Error: ") + error.what(), line_);
      return false;
    }
  }

private:
  using THandler = void (TPlacefileParser::*)(const std::string& Arguments);
  struct TStatement {
    std::string_view Keyword;
    THandler Handler;
  };

  void HandleLine(const std::string& Line) {
    const auto colon = Line.find(':');
    if (colon == std::string::npos) {
      HandleContent(Line);
      return;
    }
    const std::string keyword = UpperCase(Line.substr(0, colon));
    if (block_ != TBlock::None) {
      if (keyword == "END")
        EndBlock();
      return;
    }
    const std::string arguments = Line.substr(colon + 1);
    static const TStatement statements[] = {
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
      if (keyword == statement.Keyword) {
        (this->*statement.Handler)(arguments);
        return;
      }
  }

  // ---- Statements ----

  void End(const std::string&) {
    if (!Append<TMapPlacefileDrawingCommand_ObjectEnd>())
      return;
    if (--layer_.ObjectDepth < 0)
      layer_.LogError("Warning: Apparently extraneous End: statement.", line_);
  }

  void Title(const std::string& Arguments) { layer_.Title = Trim(Arguments); }

  void Threshold(const std::string& Arguments) {
    double distance = 0;
    if (!ReadNumber(Arguments, distance)) {
      layer_.LogError("Error: Threshold - bad data section.", line_);
      return;
    }
    if (auto* command = Append<TMapPlacefileDrawingCommand_Threshold>())
      command->Threshold = ScaleByViewHeight(distance);
  }

  void Color(const std::string& Arguments) {
    std::string text = Trim(Arguments);
    std::replace(text.begin(), text.end(), ',', ' ');
    const TExplodeArray fields = Explode(" ", text);
    std::int32_t r = 0, g = 0, b = 0;
    if (fields.size() < 3 || !ReadColorByte(fields[0], r) || !ReadColorByte(fields[1], g) ||
        !ReadColorByte(fields[2], b)) {
      layer_.LogError("Error: Color - bad data section.", line_);
      return;
    }
    if (auto* command = Append<TMapPlacefileDrawingCommand_Color>()) {
      command->Color = gfx::MakeDeviceColor(255, r, g, b);
      layer_.ParseColor = command->Color;
    }
  }

  void Refresh(const std::string& Arguments) {
    if (!ReadInteger(Arguments, layer_.RefreshMinutes))
      layer_.LogError("Error: Refresh - bad data section.", line_);
  }

  void RefreshSeconds(const std::string& Arguments) {
    if (!ReadInteger(Arguments, layer_.RefreshSeconds))
      layer_.LogError("Error: RefreshSeconds - bad data section.", line_);
  }

  void IconFile(const std::string& Arguments) {
    const TExplodeArray fields = Explode(",", Arguments);
    std::int32_t number = 0, width = 0, height = 0, hotX = 0, hotY = 0;
    const bool valid = fields.size() >= 6 && ReadInteger(fields[0], number) && number >= 1 &&
                       number <= 8 && ReadInteger(fields[1], width) &&
                       ReadInteger(fields[2], height) && ReadInteger(fields[3], hotX) &&
                       ReadInteger(fields[4], hotY) && width > 0 && height > 0;
    const TPlacefileFileOutcome outcome =
        valid ? LoadPlacefileIconFile(layer_, number, width, height, hotX, hotY, fields[5],
                                      fileName_, line_)
              : TPlacefileFileOutcome::Failed;
    Finish(outcome, "Error: IconFile - error assembling icon.");
  }

  void Icon(const std::string& Arguments) {
    TExplodeArray fields;
    SplitPlacefileLine(Arguments, 5, fields);
    double lat = 0, lon = 0, angle = 0;
    std::int32_t file = 0, icon = 0;
    if (fields.size() < 5 || !ReadNumber(fields[0], lat) || !ReadNumber(fields[1], lon) ||
        !ReadNumber(fields[2], angle) || !ReadInteger(fields[3], file) ||
        !ReadInteger(fields[4], icon)) {
      layer_.LogError("Error: Icon - bad data section.", line_);
      return;
    }
    if (auto* command = Append<TMapPlacefileDrawingCommand_Icon>()) {
      command->Position = StatementPosition(lat, lon);
      command->Angle = angle * std::numbers::pi / 180;
      command->FileNumber = file;
      command->IconNumber = icon;
      if (fields.size() > 5)
        command->HoverText = PlacefileText(fields[5], false);
    }
  }

  void Font(const std::string& Arguments) {
    const TExplodeArray fields = Explode(",", Arguments);
    std::int32_t number = 0, pixels = 0, flags = 0;
    if (fields.size() < 4 || !ReadInteger(fields[0], number) || number < 1 || number > 8 ||
        !ReadInteger(fields[1], pixels) || pixels < 1 || pixels > MaxPlacefileFontPixels ||
        !ReadInteger(fields[2], flags)) {
      layer_.LogError("Error: Font - error assembling font.", line_);
      return;
    }
    const std::string face = StripQuotes(Trim(fields[3]));
    std::int32_t& font = layer_.Fonts[number - 1];
    layer_.OnMainThread([&] {
      // A font number defined again replaces its font instead of leaving the old one behind.
      if (font >= 0)
        FreeMapFont(font);
      font = CreateMapFont(face, -pixels, 0, flags == 2, flags == 1 ? 700 : 400);
    });
  }

  void Text(const std::string& Arguments) {
    TExplodeArray fields;
    SplitPlacefileLine(Arguments, 4, fields);
    double lat = 0, lon = 0;
    std::int32_t font = 0;
    if (fields.size() < 4 || !ReadNumber(fields[0], lat) || !ReadNumber(fields[1], lon) ||
        !ReadInteger(fields[2], font)) {
      layer_.LogError("Error: Text - bad data section.", line_);
      return;
    }
    if (auto* command = Append<TMapPlacefileDrawingCommand_Text>()) {
      command->Position = StatementPosition(lat, lon);
      command->FontNumber = font;
      command->Text = PlacefileText(fields[3], true);
      if (fields.size() > 4)
        command->HoverText = PlacefileText(fields[4], true);
    }
  }

  void Object(const std::string& Arguments) {
    const TExplodeArray fields = Explode(",", Arguments);
    TMapPoint anchor;
    if (fields.size() < 2 || !ReadMapPoint(fields[0], fields[1], anchor)) {
      layer_.LogError("Error: Object - error parsing statment.", line_);
      return;
    }
    if (auto* command = Append<TMapPlacefileDrawingCommand_ObjectBegin>()) {
      command->Anchor = anchor;
      ++layer_.ObjectDepth;
    }
  }

  void Line(const std::string& Arguments) {
    TExplodeArray fields;
    SplitPlacefileLine(Arguments, 2, fields);
    std::int32_t width = 0, flags = 0;
    const bool hasFlags = fields.size() > 1 && !Trim(fields[1]).empty();
    if (!ReadInteger(fields[0], width) || (hasFlags && !ReadInteger(fields[1], flags))) {
      layer_.LogError("Error: Line - bad data header.", line_);
      return;
    }
    if (auto* command = Append<TMapPlacefileDrawingCommand_Line>()) {
      command->Width = width;
      command->Flags = flags;
      if (fields.size() > 2)
        command->HoverText = PlacefileText(fields[2], true);
      Open(TBlock::Line, command);
    }
  }

  void Triangles(const std::string&) {
    if (auto* command = Append<TMapPlacefileDrawingCommand_Triangle>())
      Open(TBlock::Triangles, command);
  }

  void Image(const std::string& Arguments) {
    const TPlacefileFileOutcome outcome =
        LoadPlacefileImage(layer_, Trim(Arguments), fileName_, line_);
    if (outcome == TPlacefileFileOutcome::Done)
      if (auto* command = Append<TMapPlacefileDrawingCommand_Image>()) {
        command->TextureIndex = static_cast<std::int32_t>(layer_.Textures.size()) - 1;
        Open(TBlock::Image, command);
      }
    Finish(outcome, "Error: Image - error assembling image.");
  }

  void Polygon(const std::string&) {
    auto* command = Append<TMapPlacefileDrawingCommand_Polygon>();
    if (!command)
      return;
    polygonColor_ = layer_.ParseColor;
    hasFirstPoint_ = false;
    Open(TBlock::Polygon, command);
  }

  void Place(const std::string& Arguments) {
    const TExplodeArray fields = Explode(",", Arguments);
    TMapPoint position;
    if (fields.size() < 3 || !ReadMapPoint(fields[0], fields[1], position)) {
      layer_.LogError("Error: Place - bad data section.", line_);
      return;
    }
    if (auto* command = Append<TMapPlacefileDrawingCommand_Place>()) {
      command->Position = position;
      command->Label = PlacefileText(fields[2], false);
    }
  }

  // ---- Blocks ----

  void Open(TBlock Kind, TMapPlacefileDrawingCommand* Command) {
    block_ = Kind;
    blockCommand_ = Command;
  }

  void HandleContent(const std::string& Line) {
    if (block_ == TBlock::None)
      return;
    if (layer_.VertexCount >= PlacefileLimits.Vertices) {
      Stop("Error: Too many vertices.");
      return;
    }
    const TExplodeArray fields = Explode(",", Line);
    switch (block_) {
      case TBlock::Line: LineVertex(fields); break;
      case TBlock::Triangles: TriangleVertex(fields); break;
      case TBlock::Image: ImageVertex(fields); break;
      case TBlock::Polygon: PolygonVertex(fields); break;
      case TBlock::None: break;
    }
  }

  void LineVertex(const TExplodeArray& Fields) {
    TMapPoint point;
    if (Fields.size() < 2 || !ReadMapPoint(Fields[0], Fields[1], point)) {
      layer_.LogError("Error: Line - bad content datum.", line_);
      return;
    }
    static_cast<TMapPlacefileDrawingCommand_Line*>(blockCommand_)->Points.push_back(point);
    ++layer_.VertexCount;
  }

  void TriangleVertex(const TExplodeArray& Fields) {
    TPlacefileTriangleVertex vertex;
    if (Fields.size() < 2 || !ReadMapPoint(Fields[0], Fields[1], vertex.Position) ||
        !ReadVertexColor(Fields, vertex.HasColor, vertex.Color)) {
      Fatal("Error: Triangle - bad content datum.");
      return;
    }
    static_cast<TMapPlacefileDrawingCommand_Triangle*>(blockCommand_)->Vertices.push_back(vertex);
    ++layer_.VertexCount;
  }

  void ImageVertex(const TExplodeArray& Fields) {
    TPlacefileImageVertex vertex;
    if (Fields.size() < 3 || !ReadMapPoint(Fields[0], Fields[1], vertex.Position) ||
        !ReadNumber(Fields[2], vertex.U) ||
        (Fields.size() > 3 && !ReadNumber(Fields[3], vertex.V))) {
      Fatal("Error: Image - bad content datum.");
      return;
    }
    static_cast<TMapPlacefileDrawingCommand_Image*>(blockCommand_)->Vertices.push_back(vertex);
    ++layer_.VertexCount;
  }

  void PolygonVertex(const TExplodeArray& Fields) {
    TMapPoint point;
    bool hasColor = false;
    TD3DColor color = 0;
    if (Fields.size() < 2 || !ReadMapPoint(Fields[0], Fields[1], point) ||
        !ReadVertexColor(Fields, hasColor, color)) {
      layer_.LogError("Error: Polygon - bad content datum.", line_);
      layer_.StatusText = "Format error.";
      result_ = TPlacefileParseResult::FormatError;
      return;
    }
    if (hasColor)
      polygonColor_ = color;
    auto& contours = static_cast<TMapPlacefileDrawingCommand_Polygon*>(blockCommand_)->Contours;
    ++layer_.VertexCount;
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

  void EndBlock() {
    if (block_ == TBlock::Polygon)
      TessellatePolygon(*static_cast<TMapPlacefileDrawingCommand_Polygon*>(blockCommand_));
    block_ = TBlock::None;
    blockCommand_ = nullptr;
  }

  // Each closed contour of more than two vertices becomes static geometry of its own.
  void TessellatePolygon(TMapPlacefileDrawingCommand_Polygon& Command) {
    layer_.OnMainThread([&] {
      if (!layer_.Tesselator)
        layer_.Tesselator =
            std::make_unique<TPolygonTesselator>(polygonColor_, GLU_TESS_WINDING_ODD_RULE);
      TPolygonTesselator& tesselator = *layer_.Tesselator;
      for (std::size_t i = 0; i + 1 < Command.Contours.size(); ++i) {
        if (Command.Contours[i].size() <= 2)
          continue;
        Command.Geometry.push_back(std::make_unique<TStaticVertexProcessor>(&MapDevice));
        tesselator.BeginTesselation();
        tesselator.SetVertexProcessor(Command.Geometry.back().get());
        tesselator.BeginPolygon();
        tesselator.BeginContour();
        tesselator.AddContour(Command.Contours[i]);
        tesselator.EndContour();
        tesselator.EndPolygon();
        tesselator.BuildStaticGeometry();
      }
    });
    Command.Contours.clear();
    Command.Contours.shrink_to_fit();
  }

  // ---- Helpers ----

  // The position of an ICON or TEXT statement: converted, or inside an object the two numbers as
  // they stand (second as X, first as Y).
  TMapPoint StatementPosition(double First, double Second) const {
    if (layer_.ObjectDepth > 0)
      return MakeMapPoint(Second, First, 0);
    return GeoPointToMap(MakeMapPoint(Second, First, 0), false);
  }

  template <class TCommand>
  TCommand* Append() {
    if (layer_.Commands.size() >= PlacefileLimits.Commands) {
      Stop("Error: Too many drawing commands.");
      return nullptr;
    }
    auto command = std::make_unique<TCommand>();
    TCommand* raw = command.get();
    layer_.Commands.push_back(std::move(command));
    return raw;
  }

  void Finish(TPlacefileFileOutcome Outcome, const std::string& Message) {
    if (Outcome == TPlacefileFileOutcome::Interrupted)
      result_ = TPlacefileParseResult::Interrupted;
    else if (Outcome == TPlacefileFileOutcome::Failed)
      Fatal(Message);
  }

  void Fatal(const std::string& Message) {
    layer_.LogError(Message, line_);
    result_ = TPlacefileParseResult::Discarded;
  }

  // A placefile beyond the memory caps: what was read stays, the rest is left out.
  void Stop(const std::string& Message) {
    layer_.LogError(Message, line_);
    stopped_ = true;
  }

  TMapPlacefileLayer& layer_;
  std::string fileName_;
  std::int64_t line_;
  TPlacefileParseResult result_ = TPlacefileParseResult::Placed;
  TBlock block_ = TBlock::None;
  TMapPlacefileDrawingCommand* blockCommand_ = nullptr;
  TD3DColor polygonColor_ = White;
  bool hasFirstPoint_ = false;
  TMapPoint firstPoint_;
  bool stopped_ = false;
};

}  // namespace

// ---- Text helpers ---------------------------------------------------------------------------

void SplitPlacefileLine(const std::string& Text, std::int32_t JoinFrom, TExplodeArray& Fields) {
  std::string marked = Text;
  bool inQuotes = false;
  for (std::size_t i = 0; i + 1 < marked.size(); ++i) {
    if (marked[i] == '"')
      inQuotes = !inQuotes;
    else if (marked[i] == ',' && inQuotes)
      marked[i] = '\x1E';
  }
  Fields = Explode(",", marked);
  if (JoinFrom >= 0 && static_cast<std::size_t>(JoinFrom) < Fields.size())
    for (std::size_t i = JoinFrom + 1; i < Fields.size(); ++i)
      Fields[JoinFrom] += "," + Fields[i];
  for (std::string& field : Fields)
    std::replace(field.begin(), field.end(), '\x1E', ',');
}

std::string PreparePlacefileLine(const std::string& Line) {
  std::string prepared = Line.substr(0, Line.find(';'));
  std::replace(prepared.begin(), prepared.end(), '\x1C', '\x1D');
  return Trim(prepared);
}

std::string PlacefileText(const std::string& Field, bool EmptyRule) {
  std::string text = StripQuotes(Trim(Field));
  for (std::size_t at = text.find("\\n"); at != std::string::npos; at = text.find("\\n", at + 2))
    text.replace(at, 2, "\r\n");
  if (EmptyRule) {
    const std::string trimmed = Trim(text);
    if (trimmed == "\"\"" || trimmed == "\"\",")
      return {};
  }
  return text;
}

std::string PlacefileErrorCaption(const TMapPlacefileLayer& Layer) {
  return "Parser errors for: " + Layer.Title;
}

std::string PlacefileErrorText(const TMapPlacefileLayer& Layer) {
  return Layer.ErrorLog.empty() ? "<No parser errors>" : Layer.ErrorLog;
}

// ---- The layer ------------------------------------------------------------------------------

TMapPlacefileLayer::TMapPlacefileLayer(const std::string& ASource)
    : Source(ASource), DownloadArrived(std::make_shared<std::atomic<bool>>(false)) {
  Visible = false;
  Drawable = false;
  Opacity = 0;
  Fonts.fill(-1);
}

TMapPlacefileLayer::~TMapPlacefileLayer() { ReleaseGraphics(); }

void TMapPlacefileLayer::OnMainThread(const std::function<void()>& work) {
  if (MainThread)
    MainThread(work);
  else
    work();
}

void TMapPlacefileLayer::ReleaseGraphics() {
  Textures.clear();
  for (TPlacefileIconFile& file : IconFiles) {
    if (file.Loaded)
      ReleasePlacefileSprite(file.SpriteIndex);
    file = {};
  }
  for (std::int32_t& font : Fonts) {
    if (font >= 0)
      FreeMapFont(font);
    font = -1;
  }
  for (auto& command : Commands)
    if (auto* polygon = dynamic_cast<TMapPlacefileDrawingCommand_Polygon*>(command.get())) {
      for (auto& geometry : polygon->Geometry)
        geometry->Clear();
      polygon->Geometry.clear();
    }
}

std::function<void()> TMapPlacefileLayer::RequestRefresh() const {
  return [arrived = DownloadArrived] {
    arrived->store(true);
    if (PlacefileHooks.SetPlacefileTimer)
      PlacefileHooks.SetPlacefileTimer(true);
  };
}

void TMapPlacefileLayer::LogError(const std::string& Message, std::int64_t LineNumber) {
  const int systemError = errno;
  if (ErrorCount++ >= PlacefileLimits.Messages)
    return;
  ErrorLog += Message + " (Line " + std::to_string(LineNumber) + ") [" +
              std::to_string(systemError) + "]\r\n";
}

TPlacefileParseResult TMapPlacefileLayer::Parse(const std::string& FileName) {
  if (PlacefileHooks.SetPlacefileTimer)
    PlacefileHooks.SetPlacefileTimer(false);
  DownloadArrived->store(false);
  const bool resuming = !ResumeFile.empty() && FileSizeByName(ResumeFile) >= 0;
  const std::string reading = resuming ? ResumeFile : FileName;
  StatusText.clear();
  TTextFile reader;
  try {
    reader.Open(reading);
  } catch (const EInOutError&) {
    ResumeFile.clear();
    ResumeLine = -1;
    return TPlacefileParseResult::Missing;
  }
  reader.SetLineLimit(PlacefileLimits.LineLength);
  const std::int64_t firstLine = resuming ? std::max<std::int64_t>(ResumeLine, 0) : 0;
  if (!resuming) {
    ParseColor = White;
    ObjectDepth = 0;
  }
  TPlacefileParser parser(*this, reading, firstLine);
  std::string line;
  bool tooLong = false;
  std::int64_t skipped = 0;
  while (skipped < firstLine && parser.NextLine(reader, line, tooLong))
    ++skipped;
  const TPlacefileParseResult result = parser.Run(reader);
  reader.Close();
  OnMainThread([this] { Tesselator.reset(); });
  if (result != TPlacefileParseResult::Placed || !ResumeFile.empty())
    return result == TPlacefileParseResult::Placed ? TPlacefileParseResult::Interrupted : result;
  OnMainThread([this] { PlaceInMap(); });
  ResumeFile.clear();
  ResumeLine = -1;
  return TPlacefileParseResult::Placed;
}

void TMapPlacefileLayer::PlaceInMap() {
  RecreateFolder(PlacefileSlotFolder(Slot));
  ZIndex = 15;
  const bool inMap = WeatherMap && LayerIndex > 0 &&
                     LayerIndex < static_cast<std::int32_t>(WeatherMap->Layers.size()) &&
                     WeatherMap->Layers[LayerIndex] == this;
  if (WeatherMap && !inMap)
    LayerIndex = WeatherMap->AddLayer(this);
  LastUpdated = NowLocal();
  Opacity = 1000;
  Fade = 1000;
  PreDraw = nullptr;
  Pending = false;
  Disabled = false;
  Drawable = true;
  Visible = ShowOnLoad;
  if (PlacefileHooks.LayerPlaced)
    PlacefileHooks.LayerPlaced(*this);
}

}  // namespace sq
