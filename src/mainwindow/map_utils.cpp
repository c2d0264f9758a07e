#include "mainwindow/map_utils.h"

#include <QFileDialog>

namespace sq {

TFrmMapUtils* FrmMapUtils = nullptr;

namespace {

QFileDialog* MakeDialog(const QString& title, QFileDialog::AcceptMode mode) {
  auto* dialog = new QFileDialog(nullptr, title);
  dialog->setAcceptMode(mode);
  return dialog;
}

}  // namespace

TFrmMapUtils::TFrmMapUtils()
    : spd1(MakeDialog("Select location", QFileDialog::AcceptSave)),
      OpenDialog1(MakeDialog({}, QFileDialog::AcceptOpen)),
      SaveDialog1(MakeDialog({}, QFileDialog::AcceptSave)),
      GeoreferenceDialog(MakeDialog("Select Georeference file", QFileDialog::AcceptOpen)),
      OpenDialog2(MakeDialog({}, QFileDialog::AcceptOpen)),
      SaveDialog2(MakeDialog({}, QFileDialog::AcceptSave)),
      OpenDialog3(MakeDialog({}, QFileDialog::AcceptOpen)),
      PlaceOpen(MakeDialog("Load Placefile...", QFileDialog::AcceptOpen)) {
  FrmMapUtils = this;
}

TFrmMapUtils::~TFrmMapUtils() {
  for (QFileDialog* dialog : {spd1, OpenDialog1, SaveDialog1, GeoreferenceDialog, OpenDialog2,
                              SaveDialog2, OpenDialog3, PlaceOpen})
    delete dialog;
  if (FrmMapUtils == this)
    FrmMapUtils = nullptr;
}

}  // namespace sq
