// The legend window: panels for the entries as layers come and go, the palette strip and its
// value labels, the fade towards the pointer, the loop times and the picture for the map.

#include "panels/legend_window.h"

#include <QCursor>
#include <QPointer>
#include <gtest/gtest.h>

#include "engine/legend.h"
#include "engine/raster_layers.h"
#include "panels/panel_application.h"
#include "support/temp_dir.h"

namespace sq {
namespace {

// A band of one colour from Value to the next stop.
TColorPaletteEntry Stop(double Value, TD3DColor Color) {
  // The same colour is given twice, so the band has no gradient and the tests can compare strip
  // pixels exactly.
  return TColorPaletteEntry{D3DColorToQuad(Color), D3DColorToQuad(Color), true, Value};
}

// Alpha comes first, then red, green and blue, the layout QImage::pixel returns, so the two
// compare directly.
constexpr TD3DColor Red = 0xFFFF0000, Green = 0xFF00FF00, Blue = 0xFF0000FF;

// Labels that hold a picture are skipped. The rest come in the order the panel made them: name,
// unit, then the value labels. An empty unit still counts as a text.
std::vector<QString> LabelTexts(const QWidget& Panel) {
  std::vector<QString> texts;
  for (const QLabel* label : Panel.findChildren<QLabel*>())
    if (label->pixmap().isNull())
      texts.push_back(label->text());
  return texts;
}

// Returns the first label picture, or a null image of width 0 if the panel has none.
QImage StripOf(const QWidget& Panel) {
  for (const QLabel* label : Panel.findChildren<QLabel*>())
    if (!label->pixmap().isNull())
      return label->pixmap().toImage();
  return {};
}

class LegendWindowTest : public testing::Test, sqtest::WithPanelApplication {
protected:
  LegendWindowTest() {
    window = std::make_unique<TFrmMapLegend>();
    window->Timer1->stop();  // ticks are driven by the tests
    window->ArrangePanels = [this] { ++arranged; };
    radar.Palette = TColorPalette{{Stop(0, Red), Stop(40, Green), Stop(80, Blue)}};
    radar.SetPaletteLegend();
    // The layer only notes the file name here; the picture is written just below and has to exist
    // by the time an entry is added.
    outlook.SetCustomLegend((folder / "outlook.png").string());
    QImage picture(40, 10, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    picture.save(QString::fromStdString(outlook.CustomLegendFile));
  }

  std::vector<std::string> EntryLayerNames() const {
    std::vector<std::string> names;
    for (const TLegendPanel* panel : window->Panels())
      names.push_back(panel->NameLabel->text().toStdString());
    return names;
  }

  sqtest::TempDir folder;
  std::unique_ptr<TFrmMapLegend> window;
  int arranged = 0;
  TImageRasterLayer radar;
  TMapShapeLayer outlook;
};

// The window is a rounded grey strip: its corners are cut away, so that no square shows where no
// compositor blends a translucent background away.
TEST_F(LegendWindowTest, WindowIsARoundedStrip) {
  window->AddEntry(&radar, "Radar", false, "dBZ", 0, 0);
  for (const int height : {72, 102}) {
    SCOPED_TRACE(height);
    // The mask depends on the height, so it has to be made anew on each resize. At 72 the corner
    // is 18 across, radius 9: (4, 4) lies about 7 from its centre at (9, 9) and is inside, (1, 1)
    // lies about 11 away and is cut off.
    window->resize(450, height);
    const QRegion shape = window->mask();
    EXPECT_FALSE(shape.contains(QPoint(1, 1)));
    EXPECT_FALSE(shape.contains(QPoint(448, height - 2)));
    EXPECT_TRUE(shape.contains(QPoint(225, 1)));
    EXPECT_TRUE(shape.contains(QPoint(1, height / 2)));
    EXPECT_TRUE(shape.contains(QPoint(4, 4))) << "corner ellipse a quarter of the height across";
  }
}

TEST_F(LegendWindowTest, EntryBoxHasSmallRoundedCorners) {
  window->AddEntry(&radar, "Radar", false, "dBZ", 0, 0);
  const QImage panel = window->Panels()[0]->grab().toImage();
  EXPECT_EQ(panel.pixelColor(0, 0), QColor(128, 128, 128)) << "the window's grey at the corner";
  // The corner's centre is (5, 5): pixel (3, 3) is 2.8 away and inside the box, while (0, 0) is
  // 7.1 away and outside.
  EXPECT_EQ(panel.pixelColor(3, 3), QColor(30, 30, 30)) << "a radius of 5 for a 40-pixel panel";
}

TEST_F(LegendWindowTest, ShowsAPanelPerEntry) {
  EXPECT_FALSE(window->isVisible());
  window->AddEntry(&radar, "Radar", false, "dBZ", 0, 0);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), "Map Legends");
  EXPECT_EQ(window->height(), 72);
  EXPECT_EQ(arranged, 1);
  EXPECT_TRUE(radar.InLegend);

  // The stamp is set after the first entry was made, so that entry keeps its plain name and only
  // the later one shows a time.
  radar.TimeStamped = true;
  // Times count days from 12/30/1899, with the time of day as the fraction: 45000 is 3/15/2023 and
  // 0.75 is 18:00.
  radar.DataTime = 45000.75;
  window->AddEntry(&outlook, "Outlook", false, "", 0, 0);
  // A layer may have more than one entry; adding it again appends a panel and does not replace the
  // first.
  window->AddEntry(&radar, "Radar", false, "dBZ", 0, 0);
  EXPECT_EQ(window->height(), 102);
  ASSERT_EQ(window->Panels().size(), 3u);
  EXPECT_EQ(LegendState.LegendEntries.size(), 3u);
  EXPECT_EQ(window->Panels()[1]->Layer, &outlook);
  // Panels start 5 pixels down and follow each other every 42, so the third is at 89.
  EXPECT_EQ(window->Panels()[2]->y(), 5 + 2 * 42);
  EXPECT_EQ(EntryLayerNames(),
            (std::vector<std::string>{"Radar", "Outlook", "Radar 3/15/2023 18:00 UTC"}));
  // The name label can be found by an object name made of "N" and the layer's address in decimal.
  EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("N%1").arg(quintptr(&outlook))),
            window->Panels()[1]->NameLabel);

  // A minimum and maximum of 0 and 0 leave the range to the palette, here 0 to 80, and five labels
  // divide it into quarters.
  const std::vector<QString> radarTexts = LabelTexts(*window->Panels()[0]);
  EXPECT_EQ(radarTexts, (std::vector<QString>{"Radar", "dBZ", "0", "20", "40", "60", "80"}));
  // A custom legend shows its picture and no value labels.
  EXPECT_EQ(StripOf(*window->Panels()[1]).pixelColor(0, 0), QColor(Qt::yellow));
  // The two texts are the name and the empty unit.
  EXPECT_EQ(LabelTexts(*window->Panels()[1]).size(), 2u);
}

TEST_F(LegendWindowTest, StripTakesThePaletteColoursAtTheirEdges) {
  window->AddEntry(&radar, "Radar", false, "", 0, 0);
  const QImage strip = StripOf(*window->Panels()[0]);
  ASSERT_EQ(strip.width(), 417);
  // Pixel x shows the colour of value 80 x / 417: green from value 40 on, pixel 208.5.
  const struct {
    int x;
    TD3DColor color;
  } cases[] = {{0, Red}, {208, Red}, {209, Green}, {416, Green}};
  // Pixel 208 stands for 39.9 and is still red, 209 stands for 40.1 and is green. The last pixel
  // stands for 79.8, so the blue stop at 80 is never seen.
  for (const auto& c : cases)
    EXPECT_EQ(strip.pixel(c.x, 0), c.color) << "pixel " << c.x;
}

TEST_F(LegendWindowTest, ValueLabelsFollowTheEntryRange) {
  const struct {
    float min, max;
    std::vector<QString> values;
  } cases[] = {{0, 0.01f, {"0.0000", "0.0025", "0.0050", "0.0075", "0.0100"}},
               {0, 2, {"0.00", "0.50", "1.00", "1.50", "2.00"}},
               {-20, 60, {"-20", "0", "20", "40", "60"}}};
  for (const auto& c : cases) {
    window->AddEntry(&radar, "Radar", false, "", c.min, c.max);
    // Each case adds one more entry, so the newest panel is the one to read.
    const std::vector<QString> texts = LabelTexts(*window->Panels().back());
    // Skips the name and the unit to reach the value labels.
    EXPECT_EQ(std::vector<QString>(texts.begin() + 2, texts.end()), c.values) << c.max;
  }
}

TEST_F(LegendWindowTest, NoEntryForALayerWithoutPaletteColours) {
  TImageRasterLayer empty;
  empty.SetPaletteLegend();
  window->AddEntry(&empty, "Empty", false, "", 0, 0);
  // A null layer is ignored just like one without colours, and neither makes the window appear.
  window->AddEntry(nullptr, "None", false, "", 0, 0);
  EXPECT_TRUE(window->Panels().empty());
  EXPECT_FALSE(window->isVisible());
}

TEST_F(LegendWindowTest, RemovingEntriesRebuildsTheRest) {
  TImageRasterLayer satellite;
  satellite.Palette = radar.Palette;
  satellite.SetPaletteLegend();
  window->AddEntry(&radar, "Radar", false, "", 0, 0);
  window->AddEntry(&outlook, "Outlook", false, "", 0, 0);
  window->AddEntry(&satellite, "Satellite", false, "", 0, 0);
  // A QPointer turns null when its widget is deleted, which is how the test sees that the panel
  // was replaced and not reused.
  const QPointer<TLegendPanel> oldFirst = window->Panels()[0];

  window->RemoveEntry(&outlook, false);
  EXPECT_EQ(EntryLayerNames(), (std::vector<std::string>{"Radar", "Satellite"}));
  EXPECT_TRUE(oldFirst.isNull()) << "the kept entries get fresh panels";
  // With the middle entry gone, the third panel moves up from 89 to 47.
  EXPECT_EQ(window->Panels()[1]->y(), 5 + 42);
  EXPECT_TRUE(window->isVisible());

  window->RemoveEntry(&outlook, false);  // no entry: nothing changes
  EXPECT_EQ(window->Panels().size(), 2u);
  window->RemoveEntry(&radar, false);
  // Removing the last entry also hides the window.
  window->RemoveEntry(&satellite, false);
  EXPECT_TRUE(window->Panels().empty());
  EXPECT_TRUE(LegendState.LegendEntries.empty());
  EXPECT_FALSE(window->isVisible());
}

TEST_F(LegendWindowTest, OnlyFirstKeepsALayersSecondEntry) {
  window->AddEntry(&radar, "Radar", false, "", 0, 0);
  window->AddEntry(&radar, "Radar again", false, "", 0, 0);
  // With true, removal stops after the layer's first entry, so the later one stays.
  window->RemoveEntry(&radar, true);
  EXPECT_EQ(EntryLayerNames(), (std::vector<std::string>{"Radar again"}));
}

TEST_F(LegendWindowTest, FadesTowardsThePointer) {
  window->AddEntry(&radar, "Radar", false, "", 0, 0);
  window->move(100, 100);
  // Lets the move take effect before the frame's position is read.
  QApplication::processEvents();
  const QRect area = window->frameGeometry();
  QCursor::setPos(area.right() + 200, area.bottom() + 200);
  // Some displays ignore a request to move the pointer, and there the fade cannot be steered, so
  // the test is skipped.
  if (QCursor::pos() != QPoint(area.right() + 200, area.bottom() + 200))
    GTEST_SKIP() << "this display does not move the pointer";

  for (int tick = 0; tick < 34; ++tick)
    window->Timer1Timer();
  EXPECT_EQ(window->AlphaBlendValue(), 50);
  QCursor::setPos(area.center());
  std::vector<int> rising;
  for (int tick = 0; tick < 40; ++tick) {
    window->Timer1Timer();
    rising.push_back(window->AlphaBlendValue());
  }
  // The steps up from 50 are 19, 17 and 15, each about a tenth of the distance left to 235, so the
  // fade slows as it nears its end.
  EXPECT_EQ(std::vector<int>(rising.begin(), rising.begin() + 3), (std::vector<int>{69, 86, 101}));
  // 235 is reached on the 33rd tick, and the remaining ticks do not overshoot it.
  EXPECT_EQ(rising[32], 235);
  EXPECT_EQ(rising.back(), 235);
  EXPECT_DOUBLE_EQ(window->windowOpacity(), 235 / 255.0);
}

// The timer runs from the window's creation, so a legend first shown is already at its resting
// opacity, even where the pointer rests on the place it will show at: a hidden window is never
// under the pointer.
class LegendFadeWhileHidden : public LegendWindowTest, public testing::WithParamInterface<bool> {};

TEST_P(LegendFadeWhileHidden, FadesToRestWhereverThePointerIs) {
  window->move(100, 100);
  const QRect area = window->frameGeometry();
  // True puts the pointer over the place the window will take, false well away from it. Both must
  // give the same fade.
  const QPoint pointer = GetParam() ? area.center() : area.bottomRight() + QPoint(200, 200);
  QCursor::setPos(pointer);
  if (QCursor::pos() != pointer)
    GTEST_SKIP() << "this display does not move the pointer";

  ASSERT_FALSE(window->isVisible());
  // The fixture stopped the timer, so these direct calls are the only ticks and the 33rd and 34th
  // values can be checked exactly.
  for (int tick = 0; tick < 33; ++tick)
    window->Timer1Timer();
  EXPECT_EQ(window->AlphaBlendValue(), 51);
  window->Timer1Timer();
  EXPECT_EQ(window->AlphaBlendValue(), 50);
  window->AddEntry(&radar, "Radar", false, "", 0, 0);
  EXPECT_DOUBLE_EQ(window->windowOpacity(), 50 / 255.0);
}

INSTANTIATE_TEST_SUITE_P(PointerOverItsPlaceOrAway, LegendFadeWhileHidden, testing::Bool());

// Hidden and at rest the legend has nothing to do: its timer stops, and showing it starts the
// timer again, so that the opacity follows the pointer once more.
TEST_F(LegendWindowTest, HiddenAtRestTheTimerStopsUntilTheWindowShows) {
  // The fixture stopped the timer, so it is started again here. The loop below processes no
  // events, so the timer adds no ticks of its own.
  window->Timer1->start();
  for (int tick = 0; tick < 33; ++tick)
    window->Timer1Timer();
  EXPECT_TRUE(window->Timer1->isActive());  // at 51, one step from rest
  // The tick that brings the hidden window to 50 is also the one that stops the timer.
  window->Timer1Timer();
  EXPECT_EQ(window->AlphaBlendValue(), 50);
  EXPECT_FALSE(window->Timer1->isActive());
  window->AddEntry(&radar, "Radar", false, "", 0, 0);
  EXPECT_TRUE(window->Timer1->isActive());
}

TEST_F(LegendWindowTest, LoopEntriesShowTheirFrameTime) {
  TMapAnimatedRasterLayer loop;
  loop.SetAnimation(std::make_unique<TMapLayerAnimation>(3, "loop"));
  TMapLayerAnimation& animation = *loop.Animation;
  // Holds the loop at frame 2, whose time is 45000.5, noon on 3/15/2023.
  animation.Pause(2);
  loop.TimeStamped = true;
  loop.FrameTimes = {45000.0, 45000.25, 45000.5};
  window->AddEntry(&loop, "Loop", false, "", 0, 0);
  // On adding, the name shows time value 0, which is 12/30/1899. The frame's own time replaces it
  // only when the timer next refreshes the names.
  EXPECT_EQ(EntryLayerNames(), (std::vector<std::string>{"Loop 12/30/1899 00:00 UTC"}));
  for (int tick = 0; tick < 3; ++tick)
    window->Timer1Timer();
  EXPECT_EQ(EntryLayerNames(), (std::vector<std::string>{"Loop 12/30/1899 00:00 UTC"}));
  window->Timer1Timer();  // every 4th tick
  EXPECT_EQ(EntryLayerNames(), (std::vector<std::string>{"Loop 3/15/2023 12:00 UTC"}));
}

TEST_F(LegendWindowTest, PictureForTheMapLeavesTheGreyOutside) {
  window->AddEntry(&radar, "Radar", false, "dBZ", 0, 0);
  const std::vector<std::uint32_t> pixels = window->Panels()[0]->CaptureTexturePixels();
  ASSERT_EQ(pixels.size(), std::size_t(LegendTextureWidth) * LegendTextureHeight);
  // The pixels lie row after row, LegendTextureWidth to a row, which is wider than the panel.
  const auto at = [&](int x, int y) { return pixels[std::size_t(y * LegendTextureWidth + x)]; };
  EXPECT_EQ(at(500, 5), LegendTextureKey) << "right of the 430-pixel panel";
  // On screen this corner is rounded and shows the window's grey; in the picture the box's 30, 30,
  // 30 (1E in hex) runs right to the edge.
  EXPECT_EQ(at(1, 0), 0xFF1E1E1Eu) << "the entry's box, drawn square";
  EXPECT_EQ(at(1, 30), LegendTextureKey) << "below the panel's captured rows";
  // Index 1 relies on the order in which the panel makes its labels. Row 2 of the picture is row
  // 15 of the panel, so the capture begins at panel row 13, and row 3 falls inside the strip at
  // its red low end.
  EXPECT_EQ(at(window->Panels()[0]->findChildren<QLabel*>()[1]->width() + 7, 3), Red)
      << "the strip starts 2 rows down (row 15 of the panel)";
}

}  // namespace
}  // namespace sq
