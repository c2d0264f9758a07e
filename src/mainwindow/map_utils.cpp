/*
 * Creates shared file dialogs on demand, one per slot, and runs them over whichever window asks.
 * The named accessors fetch a dialog through Dialog, the Choose methods set its filters, and
 * ChooseFile lends it to the owner for the length of one modal run. The object publishes itself in
 * FrmMapUtils while it lives, so callers can test that pointer first.
 */
#include "mainwindow/map_utils.h"

namespace sq {

QPointer<TFrmMapUtils> FrmMapUtils;

TFrmMapUtils::TFrmMapUtils() { FrmMapUtils = this; }

TFrmMapUtils::~TFrmMapUtils() {
  if (FrmMapUtils == this)
    FrmMapUtils = nullptr;
}

// Title and Mode take effect only on the first call for a slot; later calls return the same dialog
// as it was left. A dialog with another title or mode therefore needs a slot of its own.
QFileDialog* TFrmMapUtils::Dialog(Slot Which, const char* Title, QFileDialog::AcceptMode Mode) {
  std::unique_ptr<QFileDialog>& dialog = dialogs_[Which];
  if (!dialog) {
    dialog = std::make_unique<QFileDialog>(nullptr, Title);
    dialog->setAcceptMode(Mode);
  }
  return dialog.get();
}

QFileDialog* TFrmMapUtils::spd1() {
  return Dialog(Spd1, "Select location", QFileDialog::AcceptSave);
}
QFileDialog* TFrmMapUtils::OpenDialog1() { return Dialog(Open1, "", QFileDialog::AcceptOpen); }
QFileDialog* TFrmMapUtils::SaveDialog1() { return Dialog(Save1, "", QFileDialog::AcceptSave); }
QFileDialog* TFrmMapUtils::GeoreferenceDialog() {
  return Dialog(Georeference, "Select Georeference file", QFileDialog::AcceptOpen);
}
QFileDialog* TFrmMapUtils::OpenDialog2() { return Dialog(Open2, "", QFileDialog::AcceptOpen); }
QFileDialog* TFrmMapUtils::SaveDialog2() { return Dialog(Save2, "", QFileDialog::AcceptSave); }
QFileDialog* TFrmMapUtils::OpenDialog3() { return Dialog(Open3, "", QFileDialog::AcceptOpen); }
QString TFrmMapUtils::ChooseFile(QFileDialog& Dialog, QWidget* Owner) {
  // The flags are passed again because setParent with a parent alone would clear them and turn the
  // dialog into an embedded child.
  Dialog.setParent(Owner, Dialog.windowFlags());
  const int answer = Dialog.exec();
  // Taken back from the owner, which as parent would otherwise delete a dialog that dialogs_ also
  // owns.
  Dialog.setParent(nullptr, Dialog.windowFlags());
  const QStringList files = Dialog.selectedFiles();
  // The answer is checked as well, since selectedFiles() can name a file even after a cancel.
  return answer == QDialog::Accepted && !files.isEmpty() ? files.first() : QString();
}

QString TFrmMapUtils::ChooseToOpen(QWidget* Owner, const QString& Filters,
                                   const QString& DefaultSuffix) {
  QFileDialog* open = OpenDialog1();
  // These settings stay on the shared dialog, so each use sets them all: after
  // ChooseLayerOrMapFile leaves "wlayer", ChooseMapFile's empty suffix clears it.
  open->setNameFilter(Filters);
  open->setDefaultSuffix(DefaultSuffix);
  open->setFileMode(QFileDialog::ExistingFile);
  return ChooseFile(*open, Owner);
}

QString TFrmMapUtils::ChooseMapFile(QWidget* Owner) {
  return ChooseToOpen(Owner, "Storm Quill Map (*.qzmap)", {});
}

QString TFrmMapUtils::ChooseLayerOrMapFile(QWidget* Owner) {
  return ChooseToOpen(Owner,
                      "Storm Quill Layer or Map (*.wlayer *.qzmap);;Storm Quill Layer (*.wlayer);;"
                      "Storm Quill Map (*.qzmap)",
                      "wlayer");
}

QString TFrmMapUtils::ChooseMapFileToSave(QWidget* Owner) {
  QFileDialog* save = SaveDialog1();
  save->setNameFilter("Storm Quill Map (*.qzmap)");
  save->setDefaultSuffix("qzmap");
  return ChooseFile(*save, Owner);
}

QFileDialog* TFrmMapUtils::PlaceOpen() {
  return Dialog(Placefile, "Load Placefile...", QFileDialog::AcceptOpen);
}

}  // namespace sq
