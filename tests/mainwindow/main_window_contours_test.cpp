// Traced contour lines of a forecast grid in the whole program: with the rollover text on, the
// pointer on a line shows the line's level in a light value box beside the pointer, and the box
// goes when the pointer leaves the lines.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

#include "engine/frame.h"
#include "engine/render.h"
#include "foundations/layer_settings.h"
#include "mainwindow/map.h"
#include "mainwindow/program_run.h"
#include "model_grid_samples.h"
#include "models/product_catalogue.h"
#include "panels/products.h"
#include "products/product_assembly.h"

namespace sq {
namespace {

using sqtest::WaitFor;

using MainWindowContoursTest = sqtest::MainWindowFixture;

// Light grey (the box's 0xF0 grey at alpha 230 over the map) in every pixel of the square of
// side 3 whose top left is (X, Y).
bool LightSquare(const QImage& Frame, int X, int Y) {
  for (int y = Y; y < Y + 3; ++y)
    for (int x = X; x < X + 3; ++x) {
      const QRgb c = Frame.pixel(x, y);
      if (qRed(c) < 0xD8 || qGreen(c) < 0xD8 || qBlue(c) < 0xD8)
        return false;
    }
  return true;
}

TEST_F(MainWindowContoursTest, PointerOnATracedLineShowsItsLevelInABox) {
  ASSERT_NE(window->MapWindow, nullptr);
  Serve("nomads/cgi-bin/filter_gfs_hd.pl", sqtest::BowlField());
  MapState.GfsRunListReady = true;  // the run the model bar lists
  MapState.ModelRunTime = std::chrono::floor<std::chrono::hours>(std::chrono::system_clock::now());
  TWeatherProductCategoryItem& item = ProductCategories[11].Items[1];
  SetLayerSetting(item.Settings, "contourColor", "65280", false, 0);
  SetLayerSetting(item.Settings, "contourRolloverText", "-1", false, 0);
  item.Status.clear();
  LoadProduct(11, 1, false, true);
  ASSERT_TRUE(WaitFor([&item] { return item.Status.starts_with("Last Updated "); })) << item.Status;

  // A pixel of a ring well inside the panel.
  const QImage lines = sqtest::ProgramRun::FrameAt(-95, 36, 1);
  std::optional<QPoint> onLine;
  for (int y = 80; y < lines.height() - 80 && !onLine; ++y)
    for (int x = 80; x < lines.width() - 120 && !onLine; ++x)
      if ((lines.pixel(x, y) & 0xFFFFFF) == 0x00FF00)
        onLine = QPoint(x, y);
  ASSERT_TRUE(onLine.has_value()) << "no traced line in view";
  const int x = onLine->x(), y = onLine->y();

  // The box's top left lies 9 pixels right of and below the pointer, with 3 pixels of margin
  // before the text.
  MoveTo(x, y);
  EXPECT_TRUE(LightSquare(sqtest::ProgramRun::Frame(), x + 10, y + 10)) << x << "," << y;

  // Far from every line there is no box.
  const auto farFromLines = [&lines](int X, int Y) {
    for (int v = Y - 12; v <= Y + 12; ++v)
      for (int u = X - 12; u <= X + 12; ++u)
        if ((lines.pixel(u, v) & 0xFFFFFF) == 0x00FF00)
          return false;
    return true;
  };
  int awayX = 0, awayY = 0;
  for (int v = 40; v < lines.height() - 60 && !awayX; v += 5)
    for (int u = 40; u < lines.width() - 80 && !awayX; u += 5)
      if (farFromLines(u, v) && !LightSquare(lines, u + 10, v + 10))
        awayX = u, awayY = v;
  ASSERT_NE(awayX, 0) << "no place away from the lines";
  MoveTo(awayX, awayY);
  const QImage away = sqtest::ProgramRun::Frame();
  EXPECT_FALSE(LightSquare(away, x + 10, y + 10));
  EXPECT_FALSE(LightSquare(away, awayX + 10, awayY + 10));

  FrmMapProducts->ProductListButtonClicked(11, 1);
}

}  // namespace
}  // namespace sq
