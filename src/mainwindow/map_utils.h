#pragma once
// The hidden holder of the file dialogs that several windows share, so that each dialog keeps
// its folder and choices between uses.

#include <QObject>

class QFileDialog;

namespace sq {

class TFrmMapUtils : public QObject {
  Q_OBJECT
public:
  TFrmMapUtils();
  ~TFrmMapUtils() override;

  QFileDialog* spd1;                // capture: save the map as an image
  QFileDialog* OpenDialog1;
  QFileDialog* SaveDialog1;
  QFileDialog* GeoreferenceDialog;  // a custom background's world file
  QFileDialog* OpenDialog2;
  QFileDialog* SaveDialog2;
  QFileDialog* OpenDialog3;
  QFileDialog* PlaceOpen;           // a placefile from disk
};

extern TFrmMapUtils* FrmMapUtils;

}  // namespace sq
