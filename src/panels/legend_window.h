#pragma once
// The legend window "Map Legends": a borderless strip over the map with one panel per legend
// entry (the layer's name and data time, a colour strip from its palette with five value labels,
// or a custom legend picture). It fades in while the pointer is over it and out when it leaves,
// keeps the data times of looping layers current, and renders an entry into a texture when the
// map shows that legend under the layer's label. The entries themselves are LegendEntries
// (engine/legend.h); this window keeps one panel beside each. Main thread only.

#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "engine/map_types.h"

namespace sq {

// One entry's panel: a dark rounded box on the window's grey.
class TLegendPanel : public QWidget {
public:
  TLegendPanel(QWidget* Owner, TMapLayer* EntryLayer);

  // The picture the map shows of this panel: LegendTextureWidth x LegendTextureHeight device
  // colours, grey where the panel is not, from 13 pixels below the panel's top.
  std::vector<std::uint32_t> CaptureTexturePixels();

  TMapLayer* const Layer;  // the entry's layer; not owned
  QLabel* NameLabel = nullptr;

protected:
  void paintEvent(QPaintEvent* Event) override;

private:
  bool PlainShape = false;  // a plain rectangle while captured, so no grey corners show
};

class TFrmMapLegend : public QWidget {
public:
  // A tool window of Owner (the main window), so it stays above the map.
  explicit TFrmMapLegend(QWidget* Owner = nullptr);
  ~TFrmMapLegend() override;

  // Adds an entry and its panel and shows the window; nothing for a null layer or a palette
  // legend without palette colours. With MakeTexture the entry is also rendered into a texture.
  void AddEntry(TMapLayer* Layer, const std::string& Name, bool MakeTexture,
                const std::string& Units, float MinValue, float MaxValue);
  // Removes Layer's entries (with OnlyFirst its first one) and rebuilds the others in order;
  // hides the window when none is left. Nothing when Layer has no entry.
  void RemoveEntry(const TMapLayer* Layer, bool OnlyFirst);
  // Moves Layer's entries under its on-map label (entries with a texture) or back into the
  // window (entries without one); entries already placed so are left alone.
  void PlaceEntries(TMapLayer* Layer, bool UnderLabel);
  // Frees every panel and texture and empties the entries.
  void Clear();
  // Every 10 ms: opacity towards the pointer, and every 4th tick the loops' frame times. A hidden
  // window at its resting opacity has nothing to do: the timer stops until the window shows.
  void Timer1Timer();

  int AlphaBlendValue() const { return Alpha; }
  const std::vector<TLegendPanel*>& Panels() const { return EntryPanels; }

  // Places the window over the map (the main window's panel arrangement).
  std::function<void()> ArrangePanels;

  QScrollArea* ScrollBox1 = nullptr;
  QTimer* Timer1 = nullptr;

protected:
  void paintEvent(QPaintEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

private:
  // The corners of the rounded grey strip.
  qreal CornerRadius() const;
  void AddPanel(std::size_t Index);
  void SetAlpha(int Value);

  std::vector<TLegendPanel*> EntryPanels;  // beside LegendEntries, index for index
  QWidget* Content = nullptr;              // the scroll box's inside, holding the panels
  int Alpha = 255;
  unsigned Ticks = 0;
  bool stoppedAtRest_ = false;  // Timer1 stopped itself while hidden
};

}  // namespace sq
