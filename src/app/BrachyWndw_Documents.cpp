#include <exception>
#include <string>
#include <system_error>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include "app/Documents.h"
#include "app/DocumentsGui.h"
#include "app/FileTypes.h"
#include "app/MenuBars.h"
#include "mainwindow/BrachyWndw.h"
#include "mainwindow/Guard.h"
#include "mainwindow/MenuRouter.h"
#include "mainwindow/ModuleGui.h"
#include "model/Feedback.h"
#include "model/Module1.h"
#include "printing/Printing.h"

// Methods of the main window for documents: opening, dropping, saving physics
// files and the preferences. What is read and reported is decided in the core
// (app/Documents.h); the window adds the dialogs and its success steps.

namespace {

namespace fs = std::filesystem;

// The Open dialog's filter from the file types' list: "*.vqa6 *.vphys6 ...".
QString DocumentFilter() {
  QStringList patterns;
  for (const QString& type : QString::fromStdString(FileTypes::All()).split(';')) {
    patterns << "*." + (type.startsWith('.') ? type.mid(1) : type);
  }
  return QObject::tr("Documents (%1)").arg(patterns.join(' '));
}

FolderItem RealOpenDialog(QWidget* parent) {
  tesqa::gui::DocumentOpenDialog dialog(parent);
  dialog.exec();
  return dialog.Chosen();
}

FolderItem RealSaveDialog(QWidget* parent, const FolderItem& proposed) {
  // A folder that exists: for one that does not, the dialog would open on the
  // last folder visited, which may be the inside of a physics bundle.
  const QString chosen =
      QFileDialog::getSaveFileName(parent, QString(), QFile::decodeName(proposed.c_str()));
  return QFile::encodeName(chosen).toStdString();
}

// The folder of the last document opened or dropped in this run: the Open
// dialog starts there.
fs::path& LastDocumentFolder() {
  static fs::path folder;
  return folder;
}

void RememberFolderOf(const FolderItem& item) {
  if (item.empty()) return;
  std::error_code ec;
  fs::path absolute = fs::absolute(item, ec).lexically_normal();
  if (ec) return;
  if (!absolute.has_filename()) absolute = absolute.parent_path();  // "I125.vphys6/"
  const fs::path folder = absolute.parent_path();
  if (fs::is_directory(folder, ec)) LastDocumentFolder() = folder;
}

tesqa::gui::OpenDialog gOpenDialog = RealOpenDialog;
tesqa::gui::SaveDialog gSaveDialog = RealSaveDialog;

// The roads' calls on the window, and its success steps.
class WindowTarget final : public tesqa::DocumentTarget {
 public:
  bool OpenTesExportFile(const tesqa::DocumentItem& item) override {
    return BrachyWndw::Instance().OpenTesExportFile(item);
  }
  bool OpenTesPhysicsFile(const tesqa::DocumentItem& item) override {
    return BrachyWndw::Instance().OpenTesPhysicsFile(item);
  }
  bool OpenTesQAFile(const tesqa::DocumentItem& item) override {
    return BrachyWndw::Instance().OpenTesQAFile(item);
  }
  // The read marked the Physics table for its one build (a physics XML file has
  // had it already); the refresh builds it if not.
  void PhysicsLoaded() override {
    BrachyWndw& w = BrachyWndw::Instance();
    w.SetCalcMode(1);
    w.UpdateTab(Module1::gCalcMode);
  }
  void ExportLoaded() override {
    BrachyWndw& w = BrachyWndw::Instance();
    // The reader built the table for the new plan; marking it again would build
    // it a second time, in the tab switch's refresh or in this one.
    w.SetCalcMode(0);
    w.UpdateTab(Module1::gCalcMode);
  }
};

}  // namespace

tesqa::gui::DocumentOpenDialog::DocumentOpenDialog(QWidget* parent) : QFileDialog(parent) {
  setOption(QFileDialog::DontUseNativeDialog);  // the native one cannot choose a bundle
  setFileMode(QFileDialog::ExistingFile);
  setAcceptMode(QFileDialog::AcceptOpen);
  setNameFilter(DocumentFilter());
  std::error_code ec;
  if (fs::is_directory(LastDocumentFolder(), ec)) {  // it may have gone since
    setDirectory(QString::fromStdString(LastDocumentFolder().string()));
  }
  // The list enters a folder it activates, by two clicks, by Return, or by one
  // click where the desktop opens items so: a bundle entered is chosen instead,
  // and the dialog is back in the folder that holds it.
  connect(this, &QFileDialog::directoryEntered, this, [this](const QString& folder) {
    const QFileInfo entered(folder);
    if (!IsBundle(entered)) return;
    setDirectory(entered.absolutePath());
    chosen_ = entered.absoluteFilePath().toStdString();
    QDialog::accept();
  });
}

bool tesqa::gui::DocumentOpenDialog::IsBundle(const QFileInfo& item) {
  return item.isDir() && FileTypes::IsOfType(item.fileName().toStdString(), FileTypes::kVphys6Name);
}

void tesqa::gui::DocumentOpenDialog::accept() {
  const QStringList files = selectedFiles();
  if (files.size() == 1) {
    const QFileInfo info(files.front());
    if (IsBundle(info)) {
      chosen_ = info.absoluteFilePath().toStdString();
      QDialog::accept();
      return;
    }
  }
  QFileDialog::accept();
  if (result() == QDialog::Accepted && !selectedFiles().isEmpty()) {
    chosen_ = selectedFiles().front().toStdString();
  }
}

void tesqa::gui::SetOpenDialog(OpenDialog dialog) {
  gOpenDialog = dialog ? std::move(dialog) : OpenDialog(RealOpenDialog);
}

void tesqa::gui::SetSaveDialog(SaveDialog dialog) {
  gSaveDialog = dialog ? std::move(dialog) : SaveDialog(RealSaveDialog);
}

fs::path tesqa::gui::ProposedSaveFolder() {
  for (const QString& folder :
       {QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath()}) {
    if (folder.isEmpty()) continue;
    const fs::path path = QFile::encodeName(folder).toStdString();
    std::error_code ec;
    if (fs::is_directory(path, ec) && !tesqa::PhysicsBundleAt(path)) return path;
  }
  return QFile::encodeName(QDir::rootPath()).toStdString();
}

fs::path tesqa::gui::PreferencesFolder() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString();
}

void Module1::HandleDroppedFile(const FolderItem& item) {
  RememberFolderOf(item);
  WindowTarget target;
  tesqa::HandleDroppedDocument(item, target);
}

void Module1::HandleSystemFile(const FolderItem& item) {
  RememberFolderOf(item);
  WindowTarget target;
  tesqa::OpenSystemDocument(item, target);
}

// --- Drops -------------------------------------------------------------------------

void BrachyWndw::Event_DropObject(const DragItem& item, int) {
  // A drop is a command as a menu's are: what the user typed is committed first,
  // whether or not the drop then opens anything. It runs once the drop has been
  // answered: a box shown inside the drop would hold the program the drag came
  // from until the box closed.
  tesqa::gui::RunWhenChosenHandlingEnds(this, [this, item] {
    tesqa::gui::Guarded([&] {
      tesqa::gui::RunCommand(this, [&item] {
        if (!item.HasFolderItem()) {
          tesqa::ShowMessage("The dropped object was not a file or folder");
          return;
        }
        Module1::HandleDroppedFile(item.Folder());  // only the first item
      });
    });
  });
}

void BrachyWndw::PhysicsList_DropObject(OnDemandListbox*, const DragItem& item, int action) {
  Event_DropObject(item, action);
}

// --- Opening -----------------------------------------------------------------------

void BrachyWndw::DoOpen() {
  OpenFile(gOpenDialog(this));
}

void BrachyWndw::OpenFile(const FolderItem& item) {
  RememberFolderOf(item);
  WindowTarget target;
  tesqa::OpenDocument(item, target);
}

bool BrachyWndw::OpenTesExportFile(const FolderItem& item) {
  if (!tesqa::ReadExportFile(item)) return false;
  plaqueDirty = true;
  InitCalcPointList();
  return true;
}

bool BrachyWndw::OpenTesPhysicsFile(const FolderItem& item) {
  if (!tesqa::ReadPhysicsXmlFile(item)) return false;
  grListDirty = true;
  InitTG43grList();
  return true;
}

bool BrachyWndw::OpenTesQAFile(const FolderItem& item) {
  if (!tesqa::ReadBinaryPhysicsFile(
          item, [this](const FolderItem& file) { return LoadPhysicsFile(file); })) {
    return false;
  }
  grListDirty = true;
  return true;
}

bool BrachyWndw::LoadPhysicsFile(const FolderItem& item) {
  if (item.empty()) return false;
  tesqa::LoadPhysicsFile(item);
  return true;
}

// --- Saving ------------------------------------------------------------------------

bool BrachyWndw::SavePhysicsAs(int64_t mode) {
  const std::string proposed = tesqa::ProposedPhysicsFileName(Module1::gPhysics.uniqueID, mode);
  if (proposed.empty()) return false;  // no such mode
  const FolderItem file = gSaveDialog(this, tesqa::gui::ProposedSaveFolder() / proposed);
  if (file.empty()) return false;
  return tesqa::SavePhysicsFile(file, mode);
}

// --- Preferences -------------------------------------------------------------------

bool BrachyWndw::SavePreferences() {
  const fs::path folder = tesqa::gui::PreferencesFolder();
  if (folder.empty()) return false;
  // The printer settings come first and do not decide the result; a failure
  // is reported. They are the printer setup's own, so what the print dialog
  // changed is kept too.
  if (Module1::ValidatePrinterSetup()) {
    tesqa::WritePrinterSettings(folder, tesqa::gui::PrintSettingsText(*Module1::gPS));
  }
  return tesqa::WritePreferences(folder);
}

bool BrachyWndw::LoadPreferences() {
  const fs::path folder = tesqa::gui::PreferencesFolder();
  if (folder.empty()) return false;
  if (std::optional<std::string> settings = tesqa::ReadPrinterSettings(folder)) {
    Module1::gPrintSettings = std::move(*settings);
    // Text that is not ours, or is damaged, leaves the defaults in place.
    if (Module1::ValidatePrinterSetup()) {
      tesqa::gui::ApplyPrintSettingsText(*Module1::gPS, Module1::gPrintSettings);
    }
  }
  return tesqa::RestorePreferences(folder, [this] { return SavePreferences(); });
}
