#include "engine/placefile_draw.h"

#include <algorithm>
#include <cmath>

#include "engine/draw_primitives.h"
#include "engine/render.h"
#include "foundations/matrix.h"

namespace sq {

bool PlacefileViewThreshold = false;
std::int32_t PointTexture = -1;
std::int32_t PlacefileFont = -1;

namespace {

constexpr double HoverReachPixels = 7;

TD3DColor WithAlphaByte(TD3DColor Color, std::uint8_t Alpha) {
  return (Color & 0x00FFFFFF) | (static_cast<TD3DColor>(Alpha) << 24);
}

// The state of one walk over a layer's commands.
class TPlacefileDrawer {
public:
  TPlacefileDrawer(const TMapPlacefileLayer& Layer, std::int32_t Alpha, TFrameContext& Context)
      : layer_(Layer), context_(Context), u_(Context.PixelSpan),
        alpha_(AlphaToByte(Alpha / 1000.0)), color_(WithAlphaByte(0xFFFFFFFF, alpha_)),
        threshold_(ScaleByViewHeight(999)) {}

  void Run() {
    const auto& commands = layer_.Commands;
    for (std::size_t i = 0; i < commands.size(); ++i) {
      const TMapPlacefileDrawingCommand* command = commands[i].get();
      if (TakeState(*command))
        continue;
      if (PlacefileViewThreshold && MapScale > threshold_)
        continue;
      if (const auto* icon = dynamic_cast<const TMapPlacefileDrawingCommand_Icon*>(command))
        DrawIcon(*icon);
      else if (const auto* text = dynamic_cast<const TMapPlacefileDrawingCommand_Text*>(command))
        DrawText(*text, i > 0 ? commands[i - 1].get() : nullptr);
      else if (const auto* line = dynamic_cast<const TMapPlacefileDrawingCommand_Line*>(command))
        DrawLine(*line);
      else if (const auto* triangles =
                   dynamic_cast<const TMapPlacefileDrawingCommand_Triangle*>(command))
        DrawTriangles(*triangles);
      else if (const auto* image = dynamic_cast<const TMapPlacefileDrawingCommand_Image*>(command))
        DrawImage(*image);
      else if (const auto* polygon =
                   dynamic_cast<const TMapPlacefileDrawingCommand_Polygon*>(command))
        DrawPolygon(*polygon);
      else if (const auto* place = dynamic_cast<const TMapPlacefileDrawingCommand_Place*>(command))
        DrawPlace(*place);
    }
    VertexProcessor->Flush();
    if (hoverShown_)
      DrawTextBox(MakeMapPoint(hoverPoint_.X, -hoverPoint_.Y, 0), hoverText_, 1000, context_);
  }

private:
  // Threshold, colour and object commands change the state and draw nothing.
  bool TakeState(const TMapPlacefileDrawingCommand& Command) {
    if (const auto* t = dynamic_cast<const TMapPlacefileDrawingCommand_Threshold*>(&Command))
      threshold_ = t->Threshold;
    else if (const auto* c = dynamic_cast<const TMapPlacefileDrawingCommand_Color*>(&Command))
      color_ = c->Color;
    else if (const auto* o =
                 dynamic_cast<const TMapPlacefileDrawingCommand_ObjectBegin*>(&Command)) {
      inObject_ = true;
      anchor_ = o->Anchor;
    } else if (dynamic_cast<const TMapPlacefileDrawingCommand_ObjectEnd*>(&Command))
      inObject_ = false;
    else
      return false;
    return true;
  }

  TMapPoint Resolve(const TMapPoint& Position) const {
    return ResolvePlacefilePosition(Position, inObject_, anchor_, u_);
  }

  // The first command under the pointer shows its text at the pointer, once per frame.
  void RememberHover(const std::string& Text) {
    hoverShown_ = true;
    hoverPoint_ = context_.CursorMapPoint;
    hoverText_ = Text;
  }

  void HoverNear(const TMapPoint& P, const std::string& Text) {
    if (hoverShown_ || Text.empty())
      return;
    const TMapPoint& c = context_.CursorMapPoint;
    const double reach = HoverReachPixels * u_;
    if (std::fabs(c.X - P.X) <= reach && std::fabs(c.Y - P.Y) <= reach)
      RememberHover(Text);
  }

  void DrawIcon(const TMapPlacefileDrawingCommand_Icon& Icon) {
    const TMapPoint p = Resolve(Icon.Position);
    HoverNear(p, Icon.HoverText);
    if (Icon.FileNumber < 1 || Icon.FileNumber > 8 || !IconSprite || !MapCamera)
      return;
    const TPlacefileIconFile& file = layer_.IconFiles[Icon.FileNumber - 1];
    if (file.SpriteIndex < 0 || file.SpriteIndex >= static_cast<std::int32_t>(PointSprites.size()))
      return;
    const TPointSprite& sprite = PointSprites[file.SpriteIndex];
    if (Icon.IconNumber < 1 || Icon.IconNumber > static_cast<std::int32_t>(sprite.Textures.size()))
      return;
    const gfx::Texture* texture = sprite.Textures[Icon.IconNumber - 1].get();
    if (!texture || texture->Empty())
      return;
    const Vec3 screen =
        Project({static_cast<float>(p.X), static_cast<float>(-p.Y), 0},
                     MapDevice->GetViewport(), MapCamera->Projection, MapCamera->View,
                     MapCamera->World);
    const float hotX = static_cast<float>(file.HotX), hotY = static_cast<float>(file.HotY);
    IconSprite->Begin();
    IconSprite->SetTransform(Transformation2D(1, 1, hotX, hotY,
                                                   static_cast<float>(Icon.Angle),
                                                   screen.x - hotX, screen.y - hotY));
    IconSprite->Draw(*texture, nullptr, {}, {}, WithAlphaByte(0xFFFFFFFF, alpha_));
    IconSprite->End();
  }

  void DrawText(const TMapPlacefileDrawingCommand_Text& Text,
                const TMapPlacefileDrawingCommand* Previous) {
    if (Previous && !dynamic_cast<const TMapPlacefileDrawingCommand_Text*>(Previous))
      VertexProcessor->Flush();
    std::int32_t font = 0;
    if (Text.FontNumber >= 1 && Text.FontNumber <= 8) {
      const std::int32_t index = layer_.Fonts[Text.FontNumber - 1];
      if (index >= 0 && index < static_cast<std::int32_t>(MapFonts.size()))
        font = index;
    }
    const TMapPoint p = Resolve(Text.Position);
    DrawMapText(Text.Text, WithAlphaByte(0, alpha_), font, static_cast<float>(p.X + u_),
                static_cast<float>(-(p.Y + u_)), false, true);
    DrawMapText(Text.Text, color_, font, static_cast<float>(p.X), static_cast<float>(-p.Y), false,
                true);
    HoverNear(p, Text.HoverText);
  }

  void DrawLine(const TMapPlacefileDrawingCommand_Line& Line) {
    if (Line.Points.size() < 2)
      return;
    if (Line.Width > 1) {
      MapLineInterface->SetWidth(Line.Width);
      MapLineInterface->SetColor(color_);
      MapLineInterface->SetAntialias(false);
      for (const TMapPoint& point : Line.Points)
        MapLineInterface->AddPoint(point.X, -point.Y);
      MapLineInterface->Draw();
    } else {
      VertexProcessor->SetTexture(0, nullptr, gfx::TextureFilter::Point, gfx::TextureFilter::Point);
      VertexProcessor->SetColor(color_);
      VertexProcessor->BeginBatchReserve(gfx::PrimitiveType::LineStrip,
                                         static_cast<int>(Line.Points.size()),
                                         gfx::VertexFormat::Colored);
      for (const TMapPoint& point : Line.Points)
        VertexProcessor->AddColoredVertex(point.X, -point.Y, 0);
      VertexProcessor->EndBatch();
    }
    HoverOnLine(Line);
  }

  void HoverOnLine(const TMapPlacefileDrawingCommand_Line& Line) {
    if (hoverShown_ || Line.HoverText.empty() || !MapCamera)
      return;
    const TMapExtents& view = MapCamera->Extents;
    const TMapPoint& c = context_.CursorMapPoint;
    for (std::size_t j = 1; j < Line.Points.size(); ++j) {
      const TMapPoint& a = Line.Points[j - 1];
      const TMapPoint& b = Line.Points[j];
      const double w = std::fabs(b.X - a.X);
      auto inside = [&](const TMapPoint& p) {
        return view.Left - w < p.X && p.X < view.Right + w && -view.Top < p.Y && p.Y < -view.Bottom;
      };
      if (!inside(a) && !inside(b))
        continue;
      const double dx = b.X - a.X, dy = b.Y - a.Y;
      const double length2 = dx * dx + dy * dy;
      const double t =
          length2 > 0 ? std::clamp(((c.X - a.X) * dx + (c.Y - a.Y) * dy) / length2, 0.0, 1.0) : 0;
      const double px = a.X + t * dx, py = a.Y + t * dy;
      if (std::hypot(c.X - px, c.Y - py) <= HoverReachPixels * u_) {
        RememberHover(Line.HoverText);
        return;
      }
    }
  }

  void DrawTriangles(const TMapPlacefileDrawingCommand_Triangle& Triangles) {
    VertexProcessor->SetColor(color_);
    if (Triangles.Vertices.size() < 2)
      return;
    VertexProcessor->BeginBatchReserve(gfx::PrimitiveType::TriangleList,
                                       static_cast<int>(Triangles.Vertices.size()),
                                       gfx::VertexFormat::Colored);
    for (const TPlacefileTriangleVertex& vertex : Triangles.Vertices) {
      if (vertex.HasColor)
        VertexProcessor->SetColor(vertex.Color);
      VertexProcessor->AddColoredVertex(vertex.Position.X, -vertex.Position.Y, 0);
    }
    VertexProcessor->EndBatch();
  }

  void DrawImage(const TMapPlacefileDrawingCommand_Image& Image) {
    VertexProcessor->SetColor(color_);
    if (Image.Vertices.size() < 2 || Image.TextureIndex < 0 ||
        Image.TextureIndex >= static_cast<std::int32_t>(layer_.Textures.size()))
      return;
    VertexProcessor->SetTexture(0, layer_.Textures[Image.TextureIndex].get(),
                                gfx::TextureFilter::Linear, gfx::TextureFilter::Linear);
    VertexProcessor->BeginBatch(gfx::PrimitiveType::TriangleStrip, gfx::VertexFormat::Textured);
    auto add = [](const TPlacefileImageVertex& v) {
      VertexProcessor->AddTexturedVertex(v.Position.X, -v.Position.Y, v.U, v.V, 0);
    };
    add(Image.Vertices.front());
    for (const TPlacefileImageVertex& vertex : Image.Vertices)
      add(vertex);
    VertexProcessor->EndBatch();
    VertexProcessor->SetTexture(0, nullptr, gfx::TextureFilter::Point, gfx::TextureFilter::Point);
  }

  void DrawPolygon(const TMapPlacefileDrawingCommand_Polygon& Polygon) {
    for (const auto& geometry : Polygon.Geometry)
      if (geometry)
        geometry->Draw();
  }

  void DrawPlace(const TMapPlacefileDrawingCommand_Place& Place) {
    if (!MapCamera)
      return;
    const TMapExtents& view = MapCamera->Extents;
    const auto x = static_cast<float>(Place.Position.X);
    const auto y = static_cast<float>(Place.Position.Y);
    if (!(view.Left < x && x < view.Right && -view.Top < y && y < -view.Bottom))
      return;
    VertexProcessor->SetColor(color_);
    const bool hasPoint = PointTexture >= 0 &&
                          PointTexture < static_cast<std::int32_t>(PointSprites.size()) &&
                          !PointSprites[PointTexture].Textures.empty();
    const bool hasMarker = RadarSiteTexture >= 0 &&
                           RadarSiteTexture < static_cast<std::int32_t>(PointSprites.size()) &&
                           !PointSprites[RadarSiteTexture].Textures.empty();
    if (hasPoint && hasMarker) {
      VertexProcessor->SetTexture(0, PointSprites[RadarSiteTexture].Textures.front().get(),
                                  gfx::TextureFilter::Linear, gfx::TextureFilter::Linear);
      DrawTexturedQuad(x - 2 * u_, y - 2 * u_, x + 2 * u_, y + 2 * u_, 1, 1);
    }
    DrawLabelText(Place.Label, PlacefileFont, color_, static_cast<float>(x + 5 * u_),
                  static_cast<float>(-(y + 3 * u_)), 0xFF000000, false, false, false);
  }

  const TMapPlacefileLayer& layer_;
  TFrameContext& context_;
  const double u_;
  const std::uint8_t alpha_;
  TD3DColor color_;
  double threshold_;
  bool inObject_ = false;
  TMapPoint anchor_;
  bool hoverShown_ = false;
  TMapPoint hoverPoint_;
  std::string hoverText_;
};

}  // namespace

TMapPoint ResolvePlacefilePosition(const TMapPoint& Position, bool InObject,
                                   const TMapPoint& Anchor, double PixelSpan) {
  if (!InObject)
    return Position;
  return MakeMapPoint(Anchor.X + PixelSpan * Position.Y, Anchor.Y - PixelSpan * Position.X, 0);
}

void DrawPlacefileLayer(const TMapPlacefileLayer& Layer, std::int32_t Alpha,
                        TFrameContext& Context) {
  if (!VertexProcessor || !MapDevice)
    return;
  TMapPoint cursor = ScreenToMap(CursorPos.X, CursorPos.Y, 0, false);
  cursor.Y = std::fabs(cursor.Y);
  Context.CursorMapPoint = cursor;
  TPlacefileDrawer(Layer, Alpha, Context).Run();
}

}  // namespace sq
