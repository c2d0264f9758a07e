#include "mainwindow/buoy_explorer_windows.h"

#include <QPointer>
#include <QTimer>

#include <vector>

#include "mainwindow/map.h"
#include "foundations/palettes.h"
#include "panels/buoy_explorer.h"

namespace sq {

namespace {

std::vector<QPointer<TFrmMapBuoy>> ExplorerWindows;

TBuoyExplorerLinks ExplorerLinks() {
  return {MapState.CacheFolder, [](const std::string& Name) -> const TColorPalette* {
            for (const TMapColorPalette& palette : PalettesState.BuiltInPalettes)
              if (palette.Name == Name)
                return &palette.Colors;
            return nullptr;
          }};
}

}  // namespace

void OpenBuoyExplorerWindow(QWidget* Owner, int Buoy) {
  auto* window = new TFrmMapBuoy(ExplorerLinks(), Owner);
  window->OpenStation(Buoy);
  // Earlier windows close (their downloads stop) and are freed once control is back in the
  // event loop, so a list fill running in one of them sees that it is gone and stops.
  for (const QPointer<TFrmMapBuoy>& earlier : ExplorerWindows)
    if (earlier) {
      earlier->close();
      earlier->deleteLater();
    }
  ExplorerWindows = {window};
  // The click that opened it raises the layer selector once it is handled; the explorer goes
  // over it then, also where no window manager keeps it on top.
  QTimer::singleShot(0, window, [window] { window->raise(); });
}

void ReportBuoyFile(int Kind) {
  if (TFrmMapBuoy* window = NewestBuoyExplorer())
    window->FileDownloaded(Kind);
}

TFrmMapBuoy* NewestBuoyExplorer() {
  return ExplorerWindows.empty() ? nullptr : ExplorerWindows.back().data();
}

}  // namespace sq
