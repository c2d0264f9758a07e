// The storm report popup: its texts, and the card's lines and close frame where the layout puts
// them.

#include "panels/sr_info.h"

#include "panels/panel_application.h"

#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

namespace sq {
namespace {

constexpr QRgb CardGrey = qRgb(128, 128, 128);

class StormReportPopupTest : public ::testing::Test, sqtest::WithPanelApplication {
protected:
  TFrmMapSrInfo popup{nullptr};
};

TEST_F(StormReportPopupTest, ShowsTheTextsItIsGiven) {
  popup.ShowReport("Hail Report", "Size (centi-inches): 175", "Position: 35.2\xB0, -97.4\xB0",
                   "(none)");
  EXPECT_EQ(popup.srtype->text(), "Hail Report");
  EXPECT_EQ(popup.srvalue->text(), "Size (centi-inches): 175");
  EXPECT_EQ(popup.srpos->text(), QString::fromUtf8("Position: 35.2\u00B0, -97.4\u00B0"));
  EXPECT_EQ(popup.srtext->text(), "(none)");
  EXPECT_EQ(popup.srtext->geometry(), QRect(8, 94, 155, 135));
}

// A white rounded frame 85 x 26 at (45, 239) surrounds the flat grey close panel; raised lines
// run under the title and above the close panel.
TEST_F(StormReportPopupTest, CloseFrameAndLinesStandWhereTheLayoutPutsThem) {
  EXPECT_EQ(popup.Panel1->geometry(), QRect(49, 241, 76, 22));
  const QImage card = popup.grab().toImage();
  const auto white = [&](int X, int Y) { return card.pixelColor(X, Y).lightness() > 230; };
  EXPECT_TRUE(white(46, 252)) << "frame, left side";
  EXPECT_TRUE(white(128, 252)) << "frame, right side";
  EXPECT_TRUE(white(87, 240)) << "frame, top";
  EXPECT_EQ(card.pixel(50, 252), qRgb(128, 128, 128)) << "the panel itself has no border";
  EXPECT_EQ(card.pixel(88, 236), CardGrey) << "between the lower line and the frame";
  for (const int y : {22, 233}) {
    bool line = false;
    for (const int dy : {0, 1})
      line = line || card.pixel(88, y + dy) != CardGrey;
    EXPECT_TRUE(line) << "a line at y " << y;
    EXPECT_EQ(card.pixel(5, y), CardGrey) << "the line starts at x 10";
  }
}

}  // namespace
}  // namespace sq
