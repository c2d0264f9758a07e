#pragma once
// The map-fixed shapes of a placefile layer (width-1 lines, coloured triangles, images and
// filled polygons) as vertex buffers built once: Start, then Add each command with the colour
// and threshold in force, Finish uploads, and Render draws every run whose threshold the view
// allows in a few draw calls. Main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/placefile_parser.h"
#include "gfx/texture.h"
#include "gfx/vertex_buffer.h"

namespace sq {

class TPlacefileShapes {
public:
  TPlacefileShapes();
  ~TPlacefileShapes();
  TPlacefileShapes(const TPlacefileShapes&) = delete;
  TPlacefileShapes& operator=(const TPlacefileShapes&) = delete;

  void Start();
  // A command in the colour and display threshold in force at it; commands that are not map-fixed
  // shapes add nothing. Image textures come from Textures by the command's index.
  void Add(const TMapPlacefileDrawingCommand& Command, TD3DColor Color, double Threshold,
           const std::vector<std::unique_ptr<gfx::Texture>>& Textures);
  void Finish();
  // Draws the runs whose threshold is not below Scale (all of them when UseThresholds is off).
  void Render(bool UseThresholds, double Scale) const;

  // Draw calls Render makes with every run shown (for tests and benchmarks).
  std::size_t RunCount() const { return runs_.size(); }

private:
  struct TRun {
    double Threshold = 0;
    gfx::PrimitiveType Type = gfx::PrimitiveType::TriangleList;
    bool Textured = false;                  // an image's run, from the textured buffer
    const gfx::Texture* Texture = nullptr;  // the image's texture; null or empty draws without
    std::size_t First = 0, Count = 0;       // vertices of the run's buffer
  };
  // Starts a run for Count vertices unless the last run takes them.
  void Extend(const TRun& Run);
  void AddLine(const TMapPlacefileDrawingCommand_Line& Line, TD3DColor Color, double Threshold);
  void AddTriangles(const TMapPlacefileDrawingCommand_Triangle& Triangles, TD3DColor Color,
                    double Threshold);
  void AddImage(const TMapPlacefileDrawingCommand_Image& Image, TD3DColor Color, double Threshold,
                const gfx::Texture* Texture);
  void AddPolygon(const TMapPlacefileDrawingCommand_Polygon& Polygon, double Threshold);

  std::vector<gfx::ColoredVertex> colored_;
  std::vector<gfx::TexturedVertex> textured_;
  gfx::VertexBuffer coloredBuffer_{gfx::VertexFormat::Colored};
  gfx::VertexBuffer texturedBuffer_{gfx::VertexFormat::Textured};
  std::vector<TRun> runs_;
};

}  // namespace sq
