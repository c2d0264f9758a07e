/*
 * Builds a dialog of five text boxes for the settings of an FTP upload, tries them against the
 * server and stores them in a file. The boxes themselves hold the state: Settings reads them anew
 * on each call, so a test or a save uses what is typed at that moment. The constructor wires the
 * buttons; the save button asks for a name and passes it to SaveTo, whose returned text, when not
 * empty, goes into a warning.
 */
#include "tools/web_uploading.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <filesystem>

#include "foundations/globals.h"
#include "panels/map_controls.h"
#include "tools/upload.h"

namespace sq {

QPointer<TFrmWebUpload> FrmWebUpload;

TFrmWebUpload::TFrmWebUpload(QWidget* Owner) : QDialog(Owner) {
  setWindowTitle("Web Uploading");
  setWindowFlag(Qt::WindowStaysOnTopHint);
  auto* grid = new QGridLayout(this);
  grid->addWidget(new QLabel("FTP Settings:"), 0, 0, 1, 2);
  int row = 1;
  // Each call fills one row and moves row on, so the boxes take rows 1 to 5 and the buttons rows
  // 6, 7 and 8.
  const auto addBox = [&](const char* Caption) {
    auto* box = new QLineEdit;
    grid->addWidget(new QLabel(Caption), row, 0);
    grid->addWidget(box, row++, 1);
    return box;
  };
  Host = addBox("Host:");
  Directory = addBox("Directory:");
  Username = addBox("Username:");
  Password = addBox("Password:");
  Password->setEchoMode(QLineEdit::Password);
  FileName = addBox("File Name:");
  auto* test = new QPushButton("Test FTP Connection");
  auto* save = new QPushButton("Save FTP Settings to *.qzupload File");
  auto* done = new QPushButton("Done");
  grid->addWidget(test, row++, 0, 1, 2);
  grid->addWidget(save, row++, 0, 1, 2);
  grid->addWidget(done, row, 1);
  connect(test, &QPushButton::clicked, this, &TFrmWebUpload::TestConnection);
  connect(save, &QPushButton::clicked, this, [this] {
    const QString name = QFileDialog::getSaveFileName(
        this, QString(), QString(), "Stormquill FTP Upload Settings File (*.qzupload)");
    // Runs before the test for a cancelled dialog, so it happens on both ways out.
    RestoreWorkingFolder();
    if (name.isEmpty())
      return;
    std::string file = name.toStdString();
    // A name without an extension gets one: "site" becomes "site.qzupload", while "site.txt" stays
    // as typed.
    if (std::filesystem::path(file).extension().empty())
      file += ".qzupload";
    if (const QString error = SaveTo(file); !error.isEmpty())
      QMessageBox::warning(this, "Stormquill", error);
  });
  connect(done, &QPushButton::clicked, this, &QDialog::close);
}

TFrmWebUpload::~TFrmWebUpload() {
  // Another window's destruction leaves the global pointer alone.
  if (FrmWebUpload == this)
    FrmWebUpload = nullptr;
}

TUploadSettings TFrmWebUpload::Settings() const {
  // The settings file holds 8-bit text, as the program's other files do.
  return {TextFromWidget(Host->text()), TextFromWidget(Directory->text()),
          TextFromWidget(Username->text()), TextFromWidget(Password->text()),
          TextFromWidget(FileName->text())};
}

void TFrmWebUpload::TestConnection() {
  const std::string problem = FtpConnectionProblem(Settings().Login());
  if (problem.empty())
    QMessageBox::information(this, "Stormquill", "FTP Connection Suceeded");
  else
    QMessageBox::warning(this, "Stormquill",
                         QString::fromStdString("FTP Connection Failed: " + problem + "."));
}

QString TFrmWebUpload::SaveTo(const std::string& File) const {
  try {
    SaveUploadSettings(File, Settings());
    return {};
  } catch (const EInOutError& error) {
    return QString::fromStdString(error.what());
  }
}

}  // namespace sq
