#pragma once
// The loop strip: one row of player controls per animated layer, built inside the main
// window's loop-strip panel. A row knows its animation by the place where the layer keeps it
// (the animation reference), so a linked loop follows whatever animation the master's layer
// holds. The form itself is never shown; its Tag is 1 while the strip has rows.

#include "engine/animation.h"

#include <QLabel>
#include <QWidget>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QSlider;

namespace sq {

using TAnimationReference = TMapLayerAnimation* const*;

// Rows lie this many pixels apart; the strip is narrow with one row and wide (room for the
// scroll bar) with more.
constexpr int LoopRowSpacing = 38;
constexpr int NarrowLoopStrip = 582;
constexpr int WideLoopStrip = 600;

// A player image: one of the five frame buttons, showing its picture by mouse state.
class TLoopPlayerImage : public QLabel {
  Q_OBJECT
public:
  enum TKind { Start = 0, Prev = 1, PlayPause = 2, Next = 3, End = 4 };
  TLoopPlayerImage(QWidget* Parent, TKind Kind, TAnimationReference Reference);
  // Loads the picture for its state: "" normal, "_over", "_down".
  void ShowPicture(const char* Suffix);
  std::string BaseName() const;

  TKind Kind;
  TAnimationReference Reference;
  std::function<void(TLoopPlayerImage&)> OnReleased;

protected:
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
};

// One row of the strip.
struct TLoopRow {
  QWidget* Panel = nullptr;
  TAnimationReference Reference = nullptr;
  QCheckBox* Link = nullptr;
  QRadioButton* Master = nullptr;
  QLabel* Name = nullptr;
  std::vector<TLoopPlayerImage*> Images;
  QSlider* Interval = nullptr;
  QLabel* IntervalText = nullptr;
  QSlider* Delay = nullptr;
  QLabel* DelayText = nullptr;
  QPushButton* Rock = nullptr;
  QPushButton* Continuous = nullptr;
};

class TFrmMapLoopControls : public QWidget {
  Q_OBJECT
public:
  // Panel3 is the main window's loop-strip panel, ScrollBox1 the widget in it that holds the
  // rows; ArrangePanels places the strip again.
  TFrmMapLoopControls(QWidget* Panel3, QWidget* ScrollBox1, std::function<void()> ArrangePanels,
                      QWidget* Owner = nullptr);
  ~TFrmMapLoopControls() override;

  void AddAnimation(TAnimationReference Reference);
  // Drops the row of Reference; every animation that follows it is unlinked first.
  void RemoveAnimation(TAnimationReference Reference);
  void ClearRows();

  const std::vector<TLoopRow>& Rows() const { return rows_; }
  // What a click on a row's controls does (also the handlers bound to them).
  void LinkBoxClick(TLoopRow& Row);
  void MasterRadioClick(TLoopRow& Row);
  void PlayerReleased(TLoopPlayerImage& Image);
  void RockClick(TLoopRow& Row);
  void ContinuousClick(TLoopRow& Row);

  int Tag = 0;

private:
  void AddRow(TAnimationReference Reference, bool First);
  void SetPanelWidth();

  QWidget* panel3_;
  QWidget* scrollBox_;
  std::function<void()> arrangePanels_;
  std::vector<TLoopRow> rows_;
  bool masterChangesEnabled_ = true;
};

extern QPointer<TFrmMapLoopControls> FrmMapLoopControls;

}  // namespace sq
