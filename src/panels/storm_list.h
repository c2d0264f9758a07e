#pragma once
// The storm attribute list: one row per storm cell of StormAttributes with its radar, id,
// position, motion and attributes. A double click flies the map to the cell and keeps its cone
// shown. Rows keep their cell's index; a row whose index is past the present list does nothing.

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "products/severe_texts.h"

class QTreeWidgetItem;

namespace sq {

class TSortListView;

struct TStormListLinks {
  // The cell's position as the list shows it (precise latitude and longitude).
  std::function<std::string(const TMapPoint& Geo)> FormatPosition;
  // Flies the map to the cell and pins it.
  std::function<void(int Cell)> OpenCell;
};

// The texts of a cell's row, column by column (the first, empty column included).
std::vector<std::string> StormListRowTexts(const TStormAttribute& Cell,
                                           const std::string& Position);

class TFrmStormAttributes : public QWidget {
public:
  explicit TFrmStormAttributes(TStormListLinks Links, QWidget* Owner = nullptr);

  // Refills the rows from StormAttributes.
  void RebuildRows();

  TSortListView* StormAttributesList = nullptr;

private:
  void RowDoubleClicked(QTreeWidgetItem* Row);

  TStormListLinks links_;
};

}  // namespace sq
