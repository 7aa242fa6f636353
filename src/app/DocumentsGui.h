#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <QFileDialog>

#include "mainwindow/Controls.h"

class QFileInfo;
class QWidget;

namespace Module1 {

// The drop road for an item dropped on the main window or one of its tables:
// it loads what it recognises into the main window
// and reports what it does not. An empty item does nothing.
void HandleDroppedFile(const FolderItem& item);
// The same road for an item the system passes (the command line, a later
// launch, the desktop): what it does not open, it names, with the reason.
void HandleSystemFile(const FolderItem& item);

}  // namespace Module1

namespace tesqa::gui {

// The file dialogs, replaceable so that tests never block on one. Each returns
// the chosen item, or an empty path when the user cancelled. The save dialog
// opens on `proposed`, the folder and the name it proposes.
using OpenDialog = std::function<FolderItem(QWidget* parent)>;
using SaveDialog = std::function<FolderItem(QWidget* parent, const FolderItem& proposed)>;
// Installs a dialog (an empty function restores the real one).
void SetOpenDialog(OpenDialog dialog);
void SetSaveDialog(SaveDialog dialog);

// The Open dialog: files of the four document types, and also a physics bundle,
// which is a folder (the plain file dialog would only enter it). A bundle is
// chosen by every road that chooses a file; it is never entered.
class DocumentOpenDialog : public QFileDialog {
 public:
  explicit DocumentOpenDialog(QWidget* parent);
  // The accepted item; empty until the dialog was accepted.
  const FolderItem& Chosen() const { return chosen_; }

 protected:
  void accept() override;

 private:
  static bool IsBundle(const QFileInfo& item);
  FolderItem chosen_;
};

// The folder the save dialogs propose: the Documents folder, else the home
// folder (the first of them that exists), never a physics bundle or a folder
// inside one; the root folder when neither will do.
std::filesystem::path ProposedSaveFolder();

// The folder of "TesQAPrefs" and "TesQAPrinterSettings.txt"; empty when the
// system offers none.
std::filesystem::path PreferencesFolder();

}  // namespace tesqa::gui
