#include "app/Documents.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "app/AtomicFile.h"
#include "app/FileTypes.h"
#include "model/Errors.h"
#include "model/Feedback.h"
#include "model/Module1.h"
#include "model/PlaqueRecords.h"
#include "model/TextCompare.h"
#include "model/XmlHelpers.h"

namespace tesqa {
namespace {

namespace fs = std::filesystem;

bool IsFolder(const DocumentItem& item) {
  std::error_code ec;
  return fs::is_directory(item, ec);  // a link to a folder is followed
}

bool Exists(const DocumentItem& item) {
  std::error_code ec;
  return fs::exists(item, ec);
}

// The bundle's "Physics.xml" when it exists.
std::optional<DocumentItem> BundlePhysics(const DocumentItem& folder) {
  DocumentItem child = folder / kBundlePhysicsName;
  if (!Exists(child)) return std::nullopt;
  return child;
}

OpenOutcome PhysicsSucceeded(DocumentTarget& target) {
  Module1::gCalcMode = 1;
  target.PhysicsLoaded();
  return OpenOutcome::PhysicsLoaded;
}

OpenOutcome ExportSucceeded(DocumentTarget& target) {
  Module1::gCalcMode = 0;
  target.ExportLoaded();
  return OpenOutcome::ExportLoaded;
}

std::string Quoted(const fs::path& path) {
  return "\"" + path.string() + "\"";
}

// The preferences folder, created when missing; a failure is reported.
bool MakeFolder(const fs::path& folder) {
  std::error_code ec;
  if (fs::is_directory(folder, ec)) return true;
  fs::create_directories(folder, ec);
  if (!ec) return true;
  ShowMessage("error: could not create the folder " + Quoted(folder) + ": " + ec.message());
  return false;
}

// A reader that stops on bad content has changed nothing; the user is told why.
template <typename Read>
bool ReadReported(Read&& read) {
  try {
    read();
    return true;
  } catch (const Error& e) {
    ShowMessage(std::string("error: ") + e.what());
    return false;
  }
}

}  // namespace

bool LoadXmlFile(const DocumentItem& file, pugi::xml_document& doc) {
  const pugi::xml_parse_result result = doc.load_file(file.c_str(), Module1::kXmlParseOptions);
  if (result) return true;
  ShowMessage(std::string("XML error: ") + result.description());
  return false;
}

bool ReadExportFile(const DocumentItem& item) {
  if (item.empty() || !FileTypes::IsOfType(item, FileTypes::kVqa6Name)) return false;
  pugi::xml_document doc;
  if (!LoadXmlFile(item, doc)) return false;
  if (!ReadReported([&] { Module1::gPlaque.Read(doc); })) return false;
  Module1::gQA_XMLDocument = std::move(doc);
  return true;
}

bool ReadPhysicsXmlFile(const DocumentItem& item) {
  if (item.empty() || !Exists(item)) return false;
  pugi::xml_document doc;
  if (!LoadXmlFile(item, doc)) return false;
  bool read = false;
  if (!ReadReported([&] { read = Module1::gPhysics.ReadXML(doc); }) || !read) return false;
  Module1::gPhysics_XMLDocument = std::move(doc);
  return true;
}

void LoadPhysicsFile(const DocumentItem& item) {
  if (IsFolder(item)) throw IOError("could not open " + Quoted(item) + ": it is a folder");
  std::ifstream in(item, std::ios::binary);
  if (!in) throw IOError("could not open " + Quoted(item) + ": " + std::strerror(errno));
  Module1::gPhysics.ReadBinaryFile(in);
}

bool ReadBinaryPhysicsFile(const DocumentItem& item,
                           const std::function<bool(const DocumentItem&)>& load) {
  if (item.empty() || !FileTypes::IsOfType(item, FileTypes::kTesqaName)) return false;
  try {
    if (load) return load(item);
    LoadPhysicsFile(item);
    return true;
  } catch (const std::exception& e) {
    ShowMessage(std::string("error: ") + e.what());
    return false;
  }
}

OpenOutcome OpenDocument(const DocumentItem& item, DocumentTarget& target) {
  if (item.empty()) return OpenOutcome::Nothing;
  if (FileTypes::IsOfType(item, FileTypes::kVqa6Name) && target.OpenTesExportFile(item)) {
    return ExportSucceeded(target);
  }
  if (FileTypes::IsOfType(item, FileTypes::kVphys6Name) && IsFolder(item)) {
    const std::optional<DocumentItem> physics = BundlePhysics(item);
    if (physics && target.OpenTesPhysicsFile(*physics)) return PhysicsSucceeded(target);
  }
  if (FileTypes::IsOfType(item, FileTypes::kTesqaName) && target.OpenTesQAFile(item)) {
    return PhysicsSucceeded(target);
  }
  if (FileTypes::IsOfType(item, FileTypes::kXmlName) && target.OpenTesPhysicsFile(item)) {
    return PhysicsSucceeded(target);
  }
  return OpenOutcome::Nothing;
}

OpenOutcome HandleDroppedDocument(const DocumentItem& item, DocumentTarget& target) {
  static constexpr char kNotRecognized[] = "The dropped object was not recognized";
  if (item.empty()) return OpenOutcome::Nothing;
  if (IsFolder(item)) {
    const std::optional<DocumentItem> physics = BundlePhysics(item);
    if (physics && target.OpenTesPhysicsFile(*physics)) return PhysicsSucceeded(target);
    ShowMessage(kNotRecognized);
    return OpenOutcome::Nothing;
  }
  if (!Exists(item)) return OpenOutcome::Nothing;
  if (FileTypes::IsOfType(item, FileTypes::kTesqaName) && target.OpenTesQAFile(item)) {
    return PhysicsSucceeded(target);
  }
  if (FileTypes::IsOfType(item, FileTypes::kVqa6Name) && target.OpenTesExportFile(item)) {
    const OpenOutcome outcome = ExportSucceeded(target);
    if (EqualsIgnoreCase(Module1::gPhysics.uniqueID, kNoPhysicsID)) {
      ShowMessage("Be sure to load a radionuclide physics file");
    }
    return outcome;
  }
  if (FileTypes::IsOfType(item, FileTypes::kXmlName) && target.OpenTesPhysicsFile(item)) {
    return PhysicsSucceeded(target);
  }
  ShowMessage(kNotRecognized);
  return OpenOutcome::Nothing;
}

std::string ProposedPhysicsFileName(const std::string& uniqueID, int64_t mode) {
  const char* extension = mode == kSaveBinary ? ".tesqa" : mode == kSaveXml ? ".xml" : nullptr;
  if (!extension) return {};
  std::string id = uniqueID;
  for (char& c : id) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) c = '_';
  }
  return "TesQAPhysics_" + id + extension;
}

bool SavePhysicsFile(const fs::path& file, int64_t mode) {
  if (mode == kSaveBinary) {
    return SaveFileAtomically(file,
                              [](std::ostream& out) { Module1::gPhysics.WriteBinaryFile(out); });
  }
  if (mode == kSaveXml) {
    return SaveFileAtomically(file, [](std::ostream& out) { Module1::gPhysics.SaveXML(out); });
  }
  return false;
}

std::optional<std::string> ReadPrinterSettings(const fs::path& folder) {
  const fs::path file = folder / kPrinterSettingsFileName;
  if (!Exists(file)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (!in && !in.eof()) {
    ShowMessage("error: could not read " + Quoted(file) + ": " + std::strerror(errno));
    return std::nullopt;
  }
  return text;
}

bool WritePrinterSettings(const fs::path& folder, const std::string& settings) {
  if (!MakeFolder(folder)) return false;
  return SaveFileAtomically(folder / kPrinterSettingsFileName,
                            [&settings](std::ostream& out) { out << settings; });
}

bool WritePreferences(const fs::path& folder) {
  if (!MakeFolder(folder)) return false;
  return SaveFileAtomically(folder / kPreferencesFileName,
                            [](std::ostream& out) { Module1::gPhysics.WriteBinaryFile(out); });
}

PreferencesRead ReadPreferences(const fs::path& folder) {
  const fs::path file = folder / kPreferencesFileName;
  if (!Exists(file)) return PreferencesRead::Missing;
  try {
    LoadPhysicsFile(file);
    return PreferencesRead::Loaded;
  } catch (const std::exception& e) {
    ShowMessage("error: the preferences " + Quoted(file) + " could not be read (" + e.what() +
                "); the default physics stays in use");
    return PreferencesRead::Failed;
  }
}

bool RestorePreferences(const fs::path& folder, const std::function<bool()>& createPreferences) {
  switch (ReadPreferences(folder)) {
    case PreferencesRead::Loaded:
      return true;
    case PreferencesRead::Failed:
      return false;
    case PreferencesRead::Missing:
      break;
  }
  ShowMessage(createPreferences() ? "Preferences file created" : "Preferences file not found");
  return false;
}

}  // namespace tesqa
