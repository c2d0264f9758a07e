#include "tools/video_render.h"

#include "engine/frame.h"
#include "engine/render.h"
#include "gfx/image_writers.h"

namespace sq {

bool SaveMapImage(bool Flag, int Format, const std::string& FileName, std::string& error) {
  if (Flag)
    RenderMapFrame(false, true, false);
  else
    RenderMapFrame(true, false, false);
  bool saved = false;
  if (!MapDevice) {
    error = "the map has no graphics device";
  } else {
    LockRendering();
    const int width = PresentRect.Right - PresentRect.Left;
    const int height = PresentRect.Bottom - PresentRect.Top;
    const auto pixels = MapDevice->ReadPixels(PresentRect.Left, PresentRect.Top, width, height);
    saved = gfx::SaveImageFile({width, height, pixels}, Format, FileName, error);
    UnlockRendering();
  }
  RenderMapFrame(true, false, false);
  return saved;
}

}  // namespace sq
