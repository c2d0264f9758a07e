#pragma once
// The main window's side of video rendering and of presentation sequences: it sizes and locks
// the map for a run, opens the run's map file, advances the loops frame by frame, plays sequence
// steps on the real map, and ends a command-line video job.

#include <QRect>
#include <Qt>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/video_render.h"

namespace sq {

class TFrmMap;
class TMapFileHost;

class TMapVideoHost final : public TVideoRenderHost {
public:
  explicit TMapVideoHost(TFrmMap& Window) : window_(Window) {}

  // Where status lines go outside a console job (the video dialog's status line).
  std::function<void(const std::string&)> ShowStatus;

  void VideoStatus(const std::string& Text) override;
  void SizeMapForVideo(int Width, int Height) override;
  void RestoreMapAfterVideo() override;
  void SetMapInputEnabled(bool Enabled) override;
  bool OpenVideoMapFile(const std::string& FileName, std::string& Error) override;
  bool VideoLayersReady() override;
  void AdvanceLoops() override;
  int MpegQuantization() override;
  int MpegMotionTolerance() override;
  void VideoRunEnded(const TVideoConfiguration& Config, bool Written) override;

  void MoveCamera(double Scale, double CenterX, double CenterY, int FlightMs) override;
  void ClickCatalogueProduct(int Category, int Item) override;
  void ChooseRadarProduct(int Product, int Site) override;
  void RestoreMapState(const std::string& MapText) override;
  void SequenceStepDone() override;

  // The main window's map-file side (its view, catalogue and map text).
  TMapFileHost& MapFiles();

private:
  // What a run changes and gives back at its end.
  struct TMapBeforeVideo {
    Qt::WindowStates WindowState;
    QRect Geometry;
    int PanelWidth = 0, PanelHeight = 0;  // the headless surface's presented size
  };
  struct TShownPlacefile {
    std::int32_t Slot = 0;
    std::string Source;
    bool Visible = false;
  };

  void RestoreShownPlacefiles();
  void ReloadShownPlacefiles(const std::vector<TShownPlacefile>& Shown);

  TFrmMap& window_;
  std::optional<TMapBeforeVideo> before_;
  std::vector<TShownPlacefile> shownPlacefiles_;
};

}  // namespace sq
