#pragma once
// The colour palette editor: the built-in palettes (changed for the run only) and the user
// palettes (one ".qzpal" file each in the user palette folder), with new, duplicate, rename,
// delete, import and export, and the stops of the palette under edit on a gradient bar: click
// to select, drag to move, double click to add, Delete to remove, the picker to recolour.

#include "foundations/colors.h"
#include "foundations/palettes.h"

#include <QWidget>
#include <QPointer>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace sq {

// The pixel column of a stop's value on a bar Width wide showing Min to Max; 0 when the range
// is empty (Min = Max).
int StopPixel(double Value, double Min, double Max, int Width);
// The bar's colours, column by column, blended.
std::vector<TD3DColor> GradientRow(const TColorPalette& Palette, double Min, double Max, int Width);
// Sorts the stops by value; Selected follows the stop it named.
void SortStops(TColorPalette& Palette, int& Selected);
// A palette name that can be a file name of the palette folder: not blank, none of
// " * / : < > ? \ | or NUL, not beginning with ".".
bool IsSafePaletteName(const std::string& Name);

// The dialogs the editor asks; each defaults to the standard one.
struct TPaletteEditorDialogs {
  // The name box: the text entered, or nothing when cancelled.
  std::function<std::optional<std::string>(const std::string& Default)> AskText;
  std::function<bool(const std::string& Question)> Confirm;
  std::function<std::string()> OpenFileName;  // empty when cancelled
  std::function<std::string()> SaveFileName;
};

class TPaletteBar;
class THslPicker;

class TFrmMapPaletteEditor : public QWidget {
  Q_OBJECT
public:
  TFrmMapPaletteEditor(QWidget* Owner, std::filesystem::path Folder,
                       TPaletteEditorDialogs Dialogs = {});

  QListWidget* InternalList = nullptr;
  QListWidget* UserList = nullptr;
  QSpinBox* MinSpin = nullptr;
  QSpinBox* MaxSpin = nullptr;
  QLabel* MinLabel = nullptr;
  QLabel* MaxLabel = nullptr;
  TPaletteBar* GradientBar = nullptr;
  TPaletteBar* StopBar = nullptr;
  THslPicker* Picker = nullptr;

  // The palette under edit (null: none) and the editor's stop state.
  TMapColorPalette* Edited() const;
  int SelectedStop = -1;
  int HotStop = -1;

  // Picks a palette of either list for editing.
  void ChooseInternal(int Row);
  void ChooseUser(int Row);
  // The list operations, as their buttons run them.
  void NewPalette();
  void DuplicateInternal();
  void DuplicateUser();
  void DeleteSelected();
  void RenameSelected();
  void LoadFromFile();
  void SavePaletteAs();
  void ResetInternal();
  // Asks a new palette name (a cancelled box answers "New Color Palette"): blank when the user
  // gave none.
  std::string AskPaletteName();

  // The stop bar's mouse, in bar pixels.
  void StopMouseMove(int X);
  void StopMouseLeave();
  void StopMouseDown(int X, Qt::MouseButton Button);
  void StopMouseUp(Qt::MouseButton Button);
  void StopDoubleClick();
  // Removes the selected stop.
  void DeleteStop();
  // Recolours the selected stop.
  void PickerChanged(const QColor& Color);

  // Widens Min and Max to the stops and repaints both bars.
  void FullRedraw();

protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void keyReleaseEvent(QKeyEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  // Makes a built-in (User false) or user palette the edited one, its values reset to 0..100.
  void Choose(bool User, int Row);
  void StopRedraw();
  // The palette chosen in the user list, or null.
  const TMapColorPalette* ChosenUserPalette() const;
  // Deletes a user palette's file; a missing file or an unsafe name is left alone.
  void RemovePaletteFile(const std::string& Name);
  // A copy of the palette chosen in List (of Palettes) under a new name, as a user palette.
  void Duplicate(const QListWidget& List, const std::vector<TMapColorPalette>& Palettes);
  void SaveUserPalettes();
  void ReloadUserPalettes();
  void FillLists();
  bool SaveUserPalette(const TMapColorPalette& Palette);
  std::filesystem::path FileOf(const std::string& Name) const;
  void ShowStopColor();
  // Delete released (not repeated) removes the selected stop: true when it was Delete.
  bool DeleteReleased(const QKeyEvent& Event);
  double ValueAt(int X) const;

  std::filesystem::path folder_;
  TPaletteEditorDialogs dialogs_;
  bool editingUser_ = false;
  int editedRow_ = -1;
  int pressX_ = 0;
  Qt::MouseButton pressButton_ = Qt::NoButton;
  bool dragging_ = false;
  bool moved_ = false;
};

// A one-pixel-high row of colours stretched over the bar; the stop bar reports its mouse.
class TPaletteBar : public QWidget {
  Q_OBJECT
public:
  TPaletteBar(int Width, int Height, TFrmMapPaletteEditor* Editor, bool Stops);
  void SetRow(std::vector<TD3DColor> Row);
  const std::vector<TD3DColor>& Row() const { return row_; }

protected:
  void paintEvent(QPaintEvent* Event) override;
  void mouseMoveEvent(QMouseEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;
  void mouseDoubleClickEvent(QMouseEvent* Event) override;
  void leaveEvent(QEvent* Event) override;

private:
  TFrmMapPaletteEditor* editor_;
  bool stops_;
  std::vector<TD3DColor> row_;
};

extern QPointer<TFrmMapPaletteEditor> FrmMapPaletteEditor;

}  // namespace sq
