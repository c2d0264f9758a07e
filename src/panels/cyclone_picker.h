#pragma once
// The active storm chooser: lists the active tropical systems, picks the one whose forecast
// products and model tracks the map shows, and fetches the two advisory indexes again. Not
// modal; closing only hides it.

#include <QDialog>
#include <QPointer>

#include <functional>

class QListWidget;
class QPushButton;
class QTimer;

namespace sq {

// What the chooser asks of the main window.
struct TCyclonePickerHooks {
  // Applies the chooser's selected line as the active system (SelectActiveCyclone(true, -1)).
  std::function<void()> ApplySelection;
  // Starts the download of both advisory indexes; gives the batch's index, -1 when nothing
  // started.
  std::function<int()> StartIndexRefresh;
};

inline constexpr const char* NoCyclonesLine = "No active tropical cyclones";

class TFrmMapCyclonePicker : public QDialog {
  Q_OBJECT
public:
  TFrmMapCyclonePicker(TCyclonePickerHooks Hooks, QWidget* Owner);

  // The selected line, -1 when none (or only the "no cyclones" line is listed).
  int SelectedLine() const;
  // Selects line Index; nothing selected when there is no such line.
  void SelectLine(int Index);
  // Refills the list from ActiveCyclones and selects the line of ActiveCycloneIndex (no line
  // when that index names none).
  void FillList();

  QListWidget* ListBox1 = nullptr;
  QPushButton* Button2 = nullptr;  // "Refresh List"
  QPushButton* Button1 = nullptr;  // "Select"

protected:
  void showEvent(QShowEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

private:
  void Select();
  void RefreshList();
  void WatchRefresh();

  TCyclonePickerHooks hooks_;
  QTimer* refreshWatch_ = nullptr;
  int refreshBatch_ = -1;
};

extern QPointer<TFrmMapCyclonePicker> FrmMapCyclonePicker;

// The About box: the program's picture and title, and "Close".
class TFrmAbout : public QDialog {
  Q_OBJECT
public:
  explicit TFrmAbout(QWidget* Owner);
};

extern QPointer<TFrmAbout> FrmAbout;

}  // namespace sq
