#pragma once
// The "Web Uploading" window: the FTP settings of uploads, tested and saved to a ".qzupload" file.

#include <QDialog>
#include <QPointer>

class QLineEdit;

namespace sq {

struct TUploadSettings;

class TFrmWebUpload final : public QDialog {
public:
  explicit TFrmWebUpload(QWidget* Owner);
  ~TFrmWebUpload() override;

  TUploadSettings Settings() const;
  // "Test FTP Connection": shows "FTP Connection Suceeded", or a warning "FTP Connection
  // Failed: " and the reason.
  void TestConnection();
  // Writes the settings file; an empty text when it is written, else why not.
  QString SaveTo(const std::string& FileName) const;

  QLineEdit* Host = nullptr;
  QLineEdit* Directory = nullptr;
  QLineEdit* Username = nullptr;
  QLineEdit* Password = nullptr;
  QLineEdit* FileName = nullptr;
};

// The window of the running program, made on first use by the main window's menu item; null
// before and after it is freed.
extern QPointer<TFrmWebUpload> FrmWebUpload;

}  // namespace sq
