#pragma once
// Where the file dialogs open. The program works in its own folder (ProgramFolder), and a file
// dialog given no folder would open there, among the program's files; each one opens instead in
// the folder of the user's last choice, at first the home folder.

#include <QObject>
#include <QString>
#include <QStringList>

namespace sq {

// Installed on the application, it watches every file dialog that is shown and closed.
class TFileDialogFolder final : public QObject {
public:
  explicit TFileDialogFolder(QObject* Parent);

  const QString& LastFolder() const { return last_; }

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void Remember(const QStringList& Chosen);

  QString last_;
};

}  // namespace sq
