/*
 * Builds a small fixed-size dialog that takes a placefile's source, typed or browsed for, and
 * hands it to LoadPlacefile. While the dialog exists it lends its status label to the loader
 * through a shared hook, which the destructor takes back. It also keeps the shared EditingText
 * flag in step with the focus of the address box.
 */
#include "mainwindow/map_placefile_load.h"

#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "foundations/globals.h"
#include "mainwindow/map.h"
#include "mainwindow/map_utils.h"
#include "models/text_editing.h"
#include "products/placefile_load.h"
#include "panels/window_placement.h"

namespace sq {

QPointer<TFrmMapPlacefileLoad> FrmMapPlacefileLoad;

namespace {

constexpr char WaitingText[] = "Status: Waiting...";

}  // namespace

TFrmMapPlacefileLoad::TFrmMapPlacefileLoad(QWidget* Owner)
    : QDialog(Owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint |
                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint),
      Label1(new QLabel("URL or Path:", this)),
      Edit1(new QLineEdit(this)),
      Button1(new QPushButton("Browse...", this)),
      Label2(new QLabel(WaitingText, this)),
      Button2(new QPushButton("Load", this)),
      Button3(new QPushButton("Close", this)) {
  setWindowTitle("Load Placefile...");
  setFont(QFont("Tahoma", 8));
  // The size is fixed, so the children are placed by hand and no layout is needed; a longer label
  // or another font means adjusting these numbers.
  setFixedSize(510, 61);
  Label1->move(8, 8);
  Edit1->setGeometry(75, 8, 366, 21);
  Button1->setGeometry(446, 8, 59, 21);
  Label2->move(8, 40);
  Label2->setMinimumWidth(360);
  Button2->setGeometry(382, 35, 59, 22);
  Button3->setGeometry(446, 35, 59, 22);
  // Enter in the address box loads; only "Load" answers it.
  Button1->setAutoDefault(false);
  Button3->setAutoDefault(false);
  Button2->setDefault(true);
  // Focus changes of the line edit arrive through eventFilter, which spares a subclass of
  // QLineEdit.
  Edit1->installEventFilter(this);
  connect(Button1, &QPushButton::clicked, this, &TFrmMapPlacefileLoad::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TFrmMapPlacefileLoad::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TFrmMapPlacefileLoad::Button3Click);
  // The hook captures this, so it must not outlive the dialog.
  PlacefileLoadState.PlacefileLoadHooks.SetDialogStatus = [this](const std::string& Text) {
    Label2->setText(QString::fromStdString(Text));
    // Paints at once, so a status set in the middle of a long call shows without waiting for the
    // event loop.
    Label2->repaint();
  };
  FrmMapPlacefileLoad = this;
}

TFrmMapPlacefileLoad::~TFrmMapPlacefileLoad() {
  PlacefileLoadState.PlacefileLoadHooks.SetDialogStatus = nullptr;
  // The comparison keeps the destruction of one dialog from clearing a pointer that already names
  // another.
  if (FrmMapPlacefileLoad == this)
    FrmMapPlacefileLoad = nullptr;
}

// The shared file dialog opens over this dialog, which stays on top.
void TFrmMapPlacefileLoad::Button1Click() {
  if (!FrmMapUtils)
    return;
  const QString file = TFrmMapUtils::ChooseFile(*FrmMapUtils->PlaceOpen(), this);
  // A cancelled choice leaves the text that was already in the box.
  if (file.isEmpty())
    return;
  Edit1->setText(file);
  Edit1->setFocus();
}

void TFrmMapPlacefileLoad::Button2Click() {
  // Surrounding blanks are cut off first, so a box holding only spaces counts as empty and loads
  // nothing.
  const std::string source = Trim(Edit1->text().toStdString());
  if (!source.empty())
    LoadPlacefile(source, -1, true, true, false, false);
}

void TFrmMapPlacefileLoad::Button3Click() { close(); }

void TFrmMapPlacefileLoad::Edit1Enter() { TextEditingState.EditingText = true; }

void TFrmMapPlacefileLoad::Edit1Exit() { TextEditingState.EditingText = false; }

// Each showing starts afresh, with the waiting status and an empty box, so the previous source and
// its result do not linger.
void TFrmMapPlacefileLoad::showEvent(QShowEvent* Event) {
  Label2->setText(WaitingText);
  Edit1->clear();
  CentreOnOwner(*this);
  QDialog::showEvent(Event);
  Edit1->setFocus();
}

void TFrmMapPlacefileLoad::closeEvent(QCloseEvent* Event) {
  // The flag is shared beyond this dialog, so closing resets it without relying on a focus-out
  // event.
  TextEditingState.EditingText = false;
  QDialog::closeEvent(Event);
}

bool TFrmMapPlacefileLoad::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == Edit1 && Event->type() == QEvent::FocusIn)
    Edit1Enter();
  else if (Watched == Edit1 && Event->type() == QEvent::FocusOut)
    Edit1Exit();
  // The event is only observed: the base class's answer is returned, so the line edit still
  // handles its own focus changes.
  return QDialog::eventFilter(Watched, Event);
}

}  // namespace sq
