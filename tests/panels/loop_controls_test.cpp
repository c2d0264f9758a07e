/*
 * Drives the strip of loop player rows without a map. A test hands the strip the address of a
 * loop's animation field, which makes a row, then works that row's widgets or calls the strip's
 * handler for it, and reads the result back from the animation. Rows also act on one another: one
 * is master and ticked rows follow it, so the order of the adds and removals decides which loop
 * leads.
 */
#include "panels/loop_controls.h"

#include "engine/map_types.h"
#include "panels/panel_application.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace sq {
namespace {

// Loops as layers hold them: the strip knows each by the place of the layer's animation field.
struct Loop : TLayerAnimationOwner {
  explicit Loop(std::uint32_t frames, std::string name = "Loop", std::uint32_t delay = 500) {
    SetAnimation(std::make_unique<TMapLayerAnimation>(frames, std::move(name)));
    Animation->SetFrameDelay(delay);
  }
};

// The members depend on their order: the strip's constructor is given both widgets and already
// calls the callback, so panel3, scrollBox and the counter must stand before it. Qt needs its
// application object before the first widget, hence a base class for it, built ahead of the
// members.
class LoopControlsTest : public ::testing::Test, sqtest::WithPanelApplication {
protected:
  LoopControlsTest() { scrollBox.resize(596, 200); }
  TLoopRow& Row(std::size_t index) { return const_cast<TLoopRow&>(strip.Rows()[index]); }
  // setChecked emits toggled but not clicked, so the handler is called by hand once the box has
  // its new state. A second call on the same row unticks it.
  void Tick(std::size_t index) {
    Row(index).Link->setChecked(!Row(index).Link->isChecked());
    strip.LinkBoxClick(Row(index));
  }

  QWidget panel3;
  QWidget scrollBox{&panel3};
  int arranged = 0;
  TFrmMapLoopControls strip{&panel3, &scrollBox, [this] { ++arranged; }};
  Loop first{6, "Radar"}, second{6, "Satellite"}, third{6, "Analysis"};
};

TEST_F(LoopControlsTest, CreationNarrowsTheStripPanelAndArrangesThePanels) {
  EXPECT_EQ(panel3.width(), 582);
  EXPECT_EQ(arranged, 1);
  EXPECT_EQ(strip.Tag, 0);
}

TEST_F(LoopControlsTest, FirstLoopIsMasterAndLinkedLaterOnesAreNeither) {
  strip.AddAnimation(&first.Animation);
  strip.AddAnimation(&second.Animation);
  EXPECT_EQ(strip.Tag, 1);
  EXPECT_TRUE(Row(0).Link->isChecked());
  EXPECT_TRUE(Row(0).Master->isChecked());
  EXPECT_FALSE(Row(1).Link->isChecked());
  EXPECT_FALSE(Row(1).Master->isChecked());
  EXPECT_EQ(Row(1).Panel->y(), 38 + 1);
  EXPECT_EQ(panel3.width(), 600);
}

TEST_F(LoopControlsTest, LinkBoxesFollowTheMasterAndTheMasterNeverFollowsItself) {
  strip.AddAnimation(&first.Animation);
  strip.AddAnimation(&second.Animation);
  strip.AddAnimation(&third.Animation);
  Tick(1);
  EXPECT_EQ(second.Animation->LinkedMaster(), first.Animation);
  // The master's own box is ticked too, so this click asks it to follow itself, and the link must
  // stay empty.
  strip.LinkBoxClick(Row(0));
  EXPECT_EQ(first.Animation->LinkedMaster(), nullptr);

  // Another master re-links every ticked row to it and unlinks the others.
  strip.MasterRadioClick(Row(2));
  EXPECT_FALSE(Row(0).Master->isChecked());
  EXPECT_EQ(second.Animation->LinkedMaster(), third.Animation);
  EXPECT_EQ(first.Animation->LinkedMaster(), third.Animation);  // its box is still ticked
  EXPECT_EQ(third.Animation->LinkedMaster(), nullptr);

  // With no radio checked a tick does nothing.
  Row(2).Master->setChecked(false);
  // The second box goes from ticked to unticked here, which would unlink it under a master; its
  // link stays on the third loop instead.
  Tick(1);
  EXPECT_EQ(second.Animation->LinkedMaster(), third.Animation);
}

TEST_F(LoopControlsTest, RemovingTheMasterRowUnlinksItsFollowers) {
  strip.AddAnimation(&first.Animation);
  strip.AddAnimation(&second.Animation);
  strip.AddAnimation(&third.Animation);
  Tick(1);
  Tick(2);
  strip.RemoveAnimation(&first.Animation);
  // The master's layer may now free its animation: no loop may still read it.
  first.SetAnimation(nullptr);
  EXPECT_EQ(second.Animation->LinkedMaster(), nullptr);
  EXPECT_EQ(third.Animation->LinkedMaster(), nullptr);
  second.Animation->Start();
  EXPECT_GE(GetAnimationFrame(*second.Animation, 1), 0.0);
  EXPECT_TRUE(second.Animation->FrameInRange());
  ASSERT_EQ(strip.Rows().size(), 2u);
  EXPECT_EQ(strip.Rows()[0].Reference, &second.Animation);
  // The second loop has moved up to row 0 and taken over as master. The third, ticked a moment
  // ago, has lost its tick along with its link, so it does not go on to follow the new master.
  EXPECT_TRUE(Row(0).Master->isChecked());
  EXPECT_FALSE(Row(1).Link->isChecked());
  EXPECT_EQ(panel3.width(), 600);
}

TEST_F(LoopControlsTest, RemovingTheOnlyRowHidesTheStrip) {
  strip.AddAnimation(&first.Animation);
  strip.RemoveAnimation(&first.Animation);
  EXPECT_TRUE(strip.Rows().empty());
  EXPECT_EQ(strip.Tag, 0);
  EXPECT_TRUE(panel3.isHidden());
  EXPECT_EQ(panel3.width(), 582);
}

TEST_F(LoopControlsTest, StepsWrapRoundTheLoop) {
  strip.AddAnimation(&first.Animation);
  TLoopPlayerImage& prev = *Row(0).Images[TLoopPlayerImage::Prev];
  TLoopPlayerImage& next = *Row(0).Images[TLoopPlayerImage::Next];
  // Frame indexes count down through the loop: 5 is the first of six and 0 the last. Prev adds
  // one, so 5 goes round to 0; Next takes one away, so 0 goes round to 5 and then to 4.
  first.Animation->Pause(5);  // the first frame of six
  strip.PlayerReleased(prev);
  EXPECT_EQ(first.Animation->PausedFrame, 0);  // the last frame
  strip.PlayerReleased(next);
  EXPECT_EQ(first.Animation->PausedFrame, 5);
  strip.PlayerReleased(next);
  EXPECT_EQ(first.Animation->PausedFrame, 4);
}

// A loop held half way between two frames counts as the even one of them.
TEST_F(LoopControlsTest, StepsFromAHalfFrameCountFromTheEvenFrame) {
  strip.AddAnimation(&first.Animation);
  TMapLayerAnimation& loop = *first.Animation;
  loop.SetFrameDelay(100);
  loop.State = TMapAnimation::Paused;
  loop.PausedFrame = -1;
  loop.StartTick = 1000;
  loop.PauseTick = 1250;  // two and a half frames from the first (index 5): index 2.5
  ASSERT_DOUBLE_EQ(GetAnimationFrame(loop, 1), 2.5);
  strip.PlayerReleased(*Row(0).Images[TLoopPlayerImage::Next]);
  // 2.5 goes to the even 2 and Next takes one away, giving 1. Rounding halves up would start from
  // 3 and end on 2.
  EXPECT_EQ(loop.PausedFrame, 1);
}

TEST_F(LoopControlsTest, PlayPausesAndResumesAndEndHoldsTheLastFrame) {
  strip.AddAnimation(&first.Animation);
  TLoopPlayerImage& play = *Row(0).Images[TLoopPlayerImage::PlayPause];
  EXPECT_EQ(play.BaseName(), "play");
  strip.PlayerReleased(play);
  EXPECT_EQ(first.Animation->GetState(), TMapAnimation::Running);
  EXPECT_EQ(play.BaseName(), "pause");
  strip.PlayerReleased(play);
  EXPECT_EQ(first.Animation->GetState(), TMapAnimation::Paused);
  strip.PlayerReleased(*Row(0).Images[TLoopPlayerImage::End]);
  EXPECT_EQ(first.Animation->PausedFrame, 0);
  EXPECT_EQ(first.Animation->GetState(), TMapAnimation::Paused);
  strip.PlayerReleased(*Row(0).Images[TLoopPlayerImage::Start]);
  EXPECT_EQ(first.Animation->GetState(), TMapAnimation::Stopped);
}

TEST_F(LoopControlsTest, BarsSetDelayAndDwellAndTheirRangeFollowsTheDelay) {
  Loop slow(4, "Slow", 400), quick(4, "Quick", 300);
  strip.AddAnimation(&slow.Animation);
  strip.AddAnimation(&quick.Animation);
  // The range is chosen from the delay the loop arrives with: 400 gives 1500 and 300 gives 300. A
  // slider clamps what it is set to, so the 120 set below must lie within the shorter range.
  EXPECT_EQ(Row(0).Interval->maximum(), 1500);
  EXPECT_EQ(Row(1).Interval->maximum(), 300);
  Row(1).Interval->setValue(120);
  Row(1).Delay->setValue(650);
  EXPECT_EQ(quick.Animation->Delay, 120u);
  EXPECT_EQ(quick.Animation->Dwell, 650u);
  EXPECT_EQ(Row(1).IntervalText->text(), "Interval: 120ms");
  EXPECT_EQ(Row(1).DelayText->text(), "Delay: 650ms");
}

// The mouse held down on a bar, on its groove as on its handle, holds the loop on the frame shown;
// releasing it lets the loop go on.
TEST_F(LoopControlsTest, MouseDownAnywhereOnABarHoldsTheLoopUntilReleased) {
  strip.AddAnimation(&first.Animation);
  for (QSlider* bar : {Row(0).Interval, Row(0).Delay}) {
    first.Animation->Start();
    const QPoint groove(bar->width() - 3, bar->height() / 2);
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, groove);
    EXPECT_EQ(first.Animation->GetState(), TMapAnimation::Paused) << bar->toolTip().toStdString();
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, groove);
    EXPECT_EQ(first.Animation->GetState(), TMapAnimation::Running) << bar->toolTip().toStdString();
  }
}

TEST_F(LoopControlsTest, RockAndContinuousButtonsSwitchTheAnimationAndTheirCaptions) {
  strip.AddAnimation(&first.Animation);
  // A caption names the mode a click would switch to, not the present one: a looping animation
  // shows Rock, a rocking one Loop.
  EXPECT_EQ(Row(0).Rock->text(), "Rock");
  strip.RockClick(Row(0));
  EXPECT_TRUE(first.Animation->Rock);
  EXPECT_EQ(Row(0).Rock->text(), "Loop");
  strip.ContinuousClick(Row(0));
  EXPECT_TRUE(first.Animation->Continuous);
  EXPECT_EQ(Row(0).Continuous->text(), "Discrete");
}

TEST_F(LoopControlsTest, LongNamesPushThePlayerControlsRight) {
  Loop named(3, std::string(60, 'W'));
  strip.AddAnimation(&first.Animation);
  strip.AddAnimation(&named.Animation);
  EXPECT_EQ(Row(0).Images[0]->x(), 168);
  EXPECT_EQ(Row(0).Interval->x(), 326);
  const int w = Row(1).Name->width();
  // The name must be wide enough to pass the usual 168, or the sums below would not hold. They are
  // relative to w because text width depends on the font; image 4 stands 120 past image 0, hence
  // 14 + 120 = 134.
  ASSERT_GT(w + 14, 168);
  EXPECT_EQ(Row(1).Images[0]->x(), w + 14);
  EXPECT_EQ(Row(1).Images[4]->x(), w + 134);
  EXPECT_EQ(Row(1).Rock->x(), w + 361);
}

}  // namespace
}  // namespace sq
