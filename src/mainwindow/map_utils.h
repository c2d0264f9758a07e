#pragma once
// The hidden holder of the file dialogs that several windows share, so that each dialog keeps
// its folder and choices between uses. Each dialog is made on its first use: a run that never
// opens one (a command-line job) makes none, so nothing lists the working folder and no dialog
// state is written at exit.

#include <QFileDialog>
#include <QObject>
#include <QPointer>

#include <memory>

namespace sq {

class TFrmMapUtils : public QObject {
  Q_OBJECT
public:
  TFrmMapUtils();
  ~TFrmMapUtils() override;

  QFileDialog* spd1();  // capture: save the map as an image
  QFileDialog* OpenDialog1();
  QFileDialog* SaveDialog1();
  QFileDialog* GeoreferenceDialog();  // a custom background's world file
  QFileDialog* OpenDialog2();
  QFileDialog* SaveDialog2();
  QFileDialog* OpenDialog3();
  QFileDialog* PlaceOpen();  // a placefile from disk

  // Runs Dialog as a window of Owner, so that it opens over an owner that stays on top; the file
  // chosen, or an empty text when none was.
  static QString ChooseFile(QFileDialog& Dialog, QWidget* Owner);
  // The shared open dialog for map files, over Owner.
  QString ChooseMapFile(QWidget* Owner);
  // The shared open dialog for a layer or a map file, over Owner; a name typed without an
  // extension is taken as a layer file's.
  QString ChooseLayerOrMapFile(QWidget* Owner);
  // The shared save dialog for a map file, over Owner; a name typed without an extension is
  // taken as a map file's, also when the dialog asks before replacing a file.
  QString ChooseMapFileToSave(QWidget* Owner);

private:
  enum Slot { Spd1, Open1, Save1, Georeference, Open2, Save2, Open3, Placefile, SlotCount };
  QFileDialog* Dialog(Slot Which, const char* Title, QFileDialog::AcceptMode Mode);
  // The first open dialog, showing Filters, over Owner.
  QString ChooseToOpen(QWidget* Owner, const QString& Filters, const QString& DefaultSuffix);

  std::unique_ptr<QFileDialog> dialogs_[SlotCount];
};

extern QPointer<TFrmMapUtils> FrmMapUtils;

}  // namespace sq
