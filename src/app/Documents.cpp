#include "app/Documents.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <sstream>
#include <system_error>
#include <thread>
#include <utility>

#include "app/AtomicFile.h"
#include "app/ByteDigest.h"
#include "app/FileTypes.h"
#include "model/BinaryStream.h"
#include "model/Descriptor.h"
#include "model/Errors.h"
#include "model/Feedback.h"
#include "model/Module1.h"
#include "model/PlaqueRecords.h"
#include "model/TextCompare.h"
#include "model/XmlDocument.h"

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

// An item that cannot be looked at (in a folder the user may not enter): not
// missing, so that its read says why, naming it.
bool Hidden(const DocumentItem& item) {
  std::error_code ec;
  return fs::status(item, ec).type() == fs::file_type::none && ec == std::errc::permission_denied;
}

// Known not to be there; a name too long or a loop of links names nothing either.
bool Missing(const DocumentItem& item) {
  std::error_code ec;
  const fs::file_type type = fs::status(item, ec).type();
  return type == fs::file_type::not_found || (type == fs::file_type::none && !Hidden(item));
}

// The bundle's "Physics.xml" unless it is missing: one in a bundle the user may
// not enter is read, and its read says it cannot be, rather than the bundle
// being called no bundle.
std::optional<DocumentItem> BundlePhysics(const DocumentItem& folder) {
  DocumentItem child = folder / kBundlePhysicsName;
  if (Missing(child)) return std::nullopt;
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

// Why an item that is not a regular file is not read.
std::string NotAFile(mode_t mode) {
  if (S_ISDIR(mode)) return "it is a folder, not a file";
  if (S_ISFIFO(mode)) return "it is a named pipe, not a file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "it is a device, not a file";
  if (S_ISSOCK(mode)) return "it is a socket, not a file";
  return "it is not a regular file";
}

IOError TooLarge(const std::string& quotedName) {
  return IOError(quotedName + " is larger than the " + std::to_string(kMaxDocumentBytes >> 20) +
                 " MB a document may have; it is not read");
}

// A document file opened for reading: a regular file of at most
// kMaxDocumentBytes when it was opened. Opening never blocks (a named pipe is
// refused like a folder or a device). Throws tesqa::IOError naming the file.
struct OpenedFile {
  Descriptor fd;
  size_t size = 0;
  std::string quotedName;
  DocumentItem path;
  struct stat opened {};  // the file as it was opened
};

OpenedFile OpenDocumentFile(const DocumentItem& file) {
  OpenedFile opened;
  opened.quotedName = "\"" + DocumentName(file) + "\"";
  opened.path = file;
  const std::string& name = opened.quotedName;
  // Non-blocking, so that a named pipe cannot hold the program in open(2).
  opened.fd = Descriptor(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!opened.fd.valid()) throw IOError("could not open " + name + ": " + std::strerror(errno));
  struct stat& st = opened.opened;
  if (::fstat(opened.fd.get(), &st) != 0) {
    throw IOError("could not open " + name + ": " + std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) throw IOError("could not open " + name + ": " + NotAFile(st.st_mode));
  if (static_cast<uintmax_t>(st.st_size) > kMaxDocumentBytes) throw TooLarge(name);
  opened.size = static_cast<size_t>(st.st_size);
  return opened;
}

// Up to `size` bytes of `opened` from `offset` into `into`; fewer only at its end.
size_t ReadFileAt(const OpenedFile& opened, char* into, size_t size, size_t offset) {
  size_t held = 0;
  while (held < size) {
    const ssize_t n =
        ::pread(opened.fd.get(), into + held, size - held, static_cast<off_t>(offset + held));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw IOError("could not read " + opened.quotedName + ": " + std::strerror(errno));
    if (n == 0) break;
    held += static_cast<size_t>(n);
  }
  return held;
}

IOError Changed(const OpenedFile& opened) {
  return IOError(opened.quotedName + " changed while it was read; it is not read");
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the name still gives the file as it was opened. Every write sets its
// modification time; its change time is set by the system alone on every change
// to it, so also a rewrite whose writer puts the modification time back.
bool Unchanged(const OpenedFile& opened) {
  struct stat now {};
  const struct stat& was = opened.opened;
  return ::stat(opened.path.c_str(), &now) == 0 && now.st_dev == was.st_dev &&
         now.st_ino == was.st_ino && now.st_size == was.st_size &&
         SameTime(now.st_mtim, was.st_mtim) && SameTime(now.st_ctim, was.st_ctim);
}

std::function<void(size_t)>& ReadStep() {
  static std::function<void(size_t)> step;
  return step;
}

std::function<struct timespec()>& ReadClock() {
  static std::function<struct timespec()> clock;
  return clock;
}

struct timespec Now() {
  if (ReadClock()) return ReadClock()();
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

// Whether a file changed so lately that a writer may still be at it: inside one
// write, whose times were set when it began, or storing through a shared
// mapping, whose stores set no time while its pages wait to be written back. A
// change time ahead of the clock (a clock set back, a file from another machine)
// says nothing of the writer: it counts as recent.
bool ChangedRecently(const struct timespec& changed) {
  constexpr time_t kRecentSeconds = 60;
  const struct timespec now = Now();
  const time_t age = now.tv_sec - changed.tv_sec - (now.tv_nsec < changed.tv_nsec);
  return age < kRecentSeconds;
}

std::chrono::milliseconds& RereadPause() {
  static std::chrono::milliseconds pause = kDocumentRereadPause;
  return pause;
}

// The bytes of a document file as it was opened, asked for from its start on, in
// order: one that shrank, grew or was rewritten or replaced meanwhile is not read.
// One changed lately when it is opened, unless it is the program's own save
// unchanged since, is read once more after a pause and must give the same bytes
// (by their digest).
class FileBytes : public Module1::DocumentBytes {
 public:
  explicit FileBytes(const OpenedFile& opened)
      : opened_(opened),
        rereads_(ChangedRecently(opened.opened.st_ctim) && !UnchangedSinceSaved(opened.opened)) {}
  size_t Size() const override { return opened_.size; }
  void ReadAt(char* into, size_t size, size_t offset) override {
    ReadPart(into, size, offset);
    if (rereads_) digest_.Add(into, size);
  }
  void ExpectUnchanged() override {
    ExpectSameFile();
    if (!rereads_) return;
    std::this_thread::sleep_for(RereadPause());
    if (DigestOfFile() != digest_.Value()) throw Changed(opened_);
    ExpectSameFile();
  }

 private:
  void ReadPart(char* into, size_t size, size_t offset) {
    if (ReadStep()) ReadStep()(offset);
    if (ReadFileAt(opened_, into, size, offset) < size) throw Changed(opened_);
  }

  void ExpectSameFile() {
    // A system file may hold more than it says; its times say nothing.
    char more = 0;
    if (ReadFileAt(opened_, &more, 1, opened_.size) > 0 || !Unchanged(opened_)) {
      throw Changed(opened_);
    }
  }

  // The file's bytes read once more, in parts, into a buffer of at most a part.
  uint64_t DigestOfFile() {
    constexpr size_t kPart = size_t{1} << 18;
    const size_t part = std::min(kPart, opened_.size);
    const std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(part);
    ByteDigest digest;
    for (size_t at = 0; at < opened_.size; at += part) {
      const size_t n = std::min(part, opened_.size - at);
      ReadPart(buffer.get(), n, at);
      digest.Add(buffer.get(), n);
    }
    return digest.Value();
  }

  const OpenedFile& opened_;
  const bool rereads_;
  ByteDigest digest_;  // of the bytes read, where it is read once more
};

// Where in a document a read error lies, for its message: the file's name and,
// for XML, the line, counted in the file as it was opened.
class Source {
 public:
  explicit Source(const DocumentItem& file) : name_(DocumentName(file)) {}
  const std::string& Name() const { return name_; }
  // The file, opened for reading; its lines are counted in it.
  const OpenedFile& Open(const DocumentItem& file) {
    opened_ = OpenDocumentFile(file);
    return opened_;
  }
  // " in "name"" or " in "name", line n".
  std::string Where(std::ptrdiff_t offset) const { return " in \"" + name_ + "\"" + Line(offset); }
  // ", line n", or "" where the place is unknown; `offset` is the parser's, in
  // the document's text as it reads it.
  std::string Line(std::ptrdiff_t offset) const {
    if (offset < 0 || !opened_.fd.valid()) return {};
    try {
      FileBytes bytes(opened_);
      return ", line " + std::to_string(Module1::LineOf(bytes, static_cast<size_t>(offset)));
    } catch (const Error&) {
      return {};  // the file changed since: its lines are not the document's
    }
  }

 private:
  std::string name_;
  OpenedFile opened_;
};

// The error again, of its own kind, with the place appended to its message.
[[noreturn]] void RethrowWith(const Error& e, const std::string& where) {
  const std::string what = e.what() + where;
  switch (e.Code()) {
    case 1:
      throw NilObjectError(what);
    case 2:
      throw OutOfBoundsError(what);
    case 3:
      throw XmlError(what);
    case 4:
      throw IOError(what);
    case 5:
      throw FormatError(what);
    default:
      throw Error(e.Code(), what, e.Reason());
  }
}

// A document kept once read (Module1::gQA_XMLDocument, gPhysics_XMLDocument),
// and whether it came from a large file.
struct KeptDocument {
  pugi::xml_document& doc;
  bool large = false;
};

KeptDocument& KeptExport() {
  static KeptDocument kept{Module1::gQA_XMLDocument};
  return kept;
}

KeptDocument& KeptPhysics() {
  static KeptDocument kept{Module1::gPhysics_XMLDocument};
  return kept;
}

// No longer keeps the document of `kept`; the memory of a large one goes back to
// the system.
void Drop(KeptDocument& kept) {
  kept.doc.reset();
  if (std::exchange(kept.large, false)) Module1::ReleaseFreedMemory();
}

// Reads the XML document `file` with `read`, which gives false when it has
// refused it itself, and keeps it in `kept`: a large one without the bytes it was
// read from. A document that cannot be read, parsed or taken has changed nothing;
// the user is told why and where, once its tree and its bytes are freed. The
// memory of a large document, read or replaced, goes back to the system.
bool ReadXmlDocument(const DocumentItem& file, KeptDocument& kept,
                     const std::function<bool(const pugi::xml_document&, const Source&)>& read) {
  std::string refusal;
  bool large = false;
  bool replacedLarge = false;
  bool taken = false;
  {
    Source source(file);
    try {
      const OpenedFile& opened = source.Open(file);
      large = opened.size >= Module1::kLargeDocumentBytes;
      pugi::xml_document doc;
      FileBytes bytes(opened);
      const size_t text = Module1::ParseDocument(bytes, doc);
      taken = read(doc, source);
      if (taken) {
        if (large) Module1::KeepCompact(doc, text);
        kept.doc = std::move(doc);
        replacedLarge = std::exchange(kept.large, large);
      }
    } catch (const IOError& e) {
      refusal = std::string("error: ") + e.what();
    } catch (const Error& e) {
      refusal = "\"" + source.Name() + "\" is not opened: " + e.what() + source.Line(e.Offset());
    }
  }
  if (large || replacedLarge) Module1::ReleaseFreedMemory();
  if (!refusal.empty()) ShowMessage(refusal);
  return taken;
}

// A preferences file that could neither be read nor moved aside: no write of
// the preferences may replace it.
std::optional<fs::path>& UnreadPreferences() {
  static std::optional<fs::path> file;
  return file;
}

// Moves preferences that could not be read to kDamagedPreferencesFileName,
// replacing an older copy; the reason when that fails.
std::optional<std::string> MoveAside(const fs::path& file) {
  std::error_code ec;
  fs::rename(file, file.parent_path() / kDamagedPreferencesFileName, ec);
  if (!ec) return std::nullopt;
  return ec.message();
}

}  // namespace

std::string DocumentName(const DocumentItem& file) {
  const DocumentItem named = file.has_filename() ? file : file.parent_path();
  const DocumentItem folder = named.parent_path();
  if (EqualsIgnoreCase(named.filename().string(), kBundlePhysicsName) &&
      FileTypes::IsOfType(folder, FileTypes::kVphys6Name)) {
    return (folder.filename() / named.filename()).string();
  }
  return named.filename().string();
}

std::string ReadDocumentBytes(const DocumentItem& file) {
  const OpenedFile opened = OpenDocumentFile(file);
  FileBytes bytes(opened);
  std::string text(opened.size, '\0');
  bytes.ReadAt(text.data(), text.size(), 0);
  bytes.ExpectUnchanged();
  return text;
}

void SetDocumentReadStep(std::function<void(size_t offset)> step) {
  ReadStep() = std::move(step);
}

void SetDocumentClock(std::function<struct timespec()> now) {
  ReadClock() = std::move(now);
}

void SetDocumentRereadPause(std::chrono::milliseconds pause) {
  RereadPause() = pause;
}

bool ReadExportFile(const DocumentItem& item) {
  if (item.empty() || !FileTypes::IsOfType(item, FileTypes::kVqa6Name)) return false;
  return ReadXmlDocument(item, KeptExport(), [](const pugi::xml_document& doc, const Source&) {
    Module1::gPlaque.Read(doc);
    return true;
  });
}

bool ReadPhysicsXmlFile(const DocumentItem& item) {
  if (item.empty() || Missing(item)) return false;
  return ReadXmlDocument(item, KeptPhysics(),
                         [](const pugi::xml_document& doc, const Source& source) {
                           return Module1::gPhysics.ReadXML(doc, source.Name());
                         });
}

void LoadPhysicsFile(const DocumentItem& item) {
  std::istringstream in(ReadDocumentBytes(item));
  try {
    Module1::gPhysics.ReadBinaryFile(in);
  } catch (const Error& e) {
    RethrowWith(e, Source(item).Where(-1));
  }
  // The physics no longer comes from the XML document last read: it is not held
  // on to (its texts may run to megabytes).
  Drop(KeptPhysics());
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

namespace {

// Why an explicit open opened nothing, when no reader has said it.
void ReportNotFound(const DocumentItem& item) {
  ShowMessage(Quoted(item) + " could not be found");
}
void ReportNoBundle(const DocumentItem& item) {
  ShowMessage("\"" + DocumentName(item) +
              "\" is no physics bundle: a bundle is a folder holding \"" + kBundlePhysicsName +
              "\"");
}
void ReportNotOpened(const DocumentItem& item) {
  ShowMessage("\"" + DocumentName(item) +
              "\" is not opened: the program opens QA exports (.vqa6), physics bundles (.vphys6) "
              "and physics files (.tesqa, .xml)");
}

// How the drop road tells the user of what it opens nothing of.
enum class Origin { Dropped, System };

OpenOutcome DropRoad(const DocumentItem& item, DocumentTarget& target, Origin origin) {
  static constexpr char kNotRecognized[] = "The dropped object was not recognized";
  const bool dropped = origin == Origin::Dropped;
  if (item.empty()) return OpenOutcome::Nothing;
  if (IsFolder(item) || (Hidden(item) && FileTypes::IsOfType(item, FileTypes::kVphys6Name))) {
    const std::optional<DocumentItem> physics = BundlePhysics(item);
    if (physics && target.OpenTesPhysicsFile(*physics)) return PhysicsSucceeded(target);
    if (dropped) {
      ShowMessage(kNotRecognized);
    } else if (!physics) {
      ReportNoBundle(item);
    }
    return OpenOutcome::Nothing;
  }
  if (Missing(item)) {
    if (!dropped) ReportNotFound(item);
    return OpenOutcome::Nothing;
  }
  bool known = false;  // a reader of its type has had its say
  if (FileTypes::IsOfType(item, FileTypes::kTesqaName)) {
    known = true;
    if (target.OpenTesQAFile(item)) return PhysicsSucceeded(target);
  }
  if (FileTypes::IsOfType(item, FileTypes::kVqa6Name)) {
    known = true;
    if (target.OpenTesExportFile(item)) {
      const OpenOutcome outcome = ExportSucceeded(target);
      if (EqualsIgnoreCase(Module1::gPhysics.uniqueID, kNoPhysicsID)) {
        ShowMessage("Be sure to load a radionuclide physics file");
      }
      return outcome;
    }
  }
  if (FileTypes::IsOfType(item, FileTypes::kXmlName)) {
    known = true;
    if (target.OpenTesPhysicsFile(item)) return PhysicsSucceeded(target);
  }
  if (dropped) {
    ShowMessage(kNotRecognized);
  } else if (!known) {
    ReportNotOpened(item);
  }
  return OpenOutcome::Nothing;
}

}  // namespace

OpenOutcome OpenDocument(const DocumentItem& item, DocumentTarget& target) {
  if (item.empty()) return OpenOutcome::Nothing;
  if (Missing(item)) {
    ReportNotFound(item);
    return OpenOutcome::Nothing;
  }
  bool known = false;  // a reader of its type has had its say
  if (FileTypes::IsOfType(item, FileTypes::kVqa6Name)) {
    known = true;
    if (target.OpenTesExportFile(item)) return ExportSucceeded(target);
  }
  if (FileTypes::IsOfType(item, FileTypes::kVphys6Name)) {
    known = true;
    // A bundle that cannot be looked at is read, so that its read says why.
    const std::optional<DocumentItem> physics =
        IsFolder(item) || Hidden(item) ? BundlePhysics(item) : std::nullopt;
    if (!physics) {
      ReportNoBundle(item);
    } else if (target.OpenTesPhysicsFile(*physics)) {
      return PhysicsSucceeded(target);
    }
  }
  if (FileTypes::IsOfType(item, FileTypes::kTesqaName)) {
    known = true;
    if (target.OpenTesQAFile(item)) return PhysicsSucceeded(target);
  }
  if (FileTypes::IsOfType(item, FileTypes::kXmlName)) {
    known = true;
    if (target.OpenTesPhysicsFile(item)) return PhysicsSucceeded(target);
  }
  if (!known) ReportNotOpened(item);
  return OpenOutcome::Nothing;
}

OpenOutcome HandleDroppedDocument(const DocumentItem& item, DocumentTarget& target) {
  return DropRoad(item, target, Origin::Dropped);
}

OpenOutcome OpenSystemDocument(const DocumentItem& item, DocumentTarget& target) {
  return DropRoad(item, target, Origin::System);
}

std::string ProposedPhysicsFileName(const std::string& uniqueID, int64_t mode) {
  const char* extension = mode == kSaveBinary ? ".tesqa" : mode == kSaveXml ? ".xml" : nullptr;
  if (!extension) return {};
  // A file's name holds at most 255 bytes: an identifier of more is cut to fit.
  constexpr size_t kMaxNameBytes = 255;
  constexpr std::string_view kPrefix = "TesQAPhysics_";
  std::string id(
      TruncateUtf8(uniqueID, kMaxNameBytes - kPrefix.size() - std::string_view(extension).size()));
  for (char& c : id) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) c = '_';
  }
  return std::string(kPrefix) + id + extension;
}

std::optional<fs::path> PhysicsBundleAt(const fs::path& folder) {
  std::error_code ec;
  fs::path resolved = fs::absolute(folder, ec);
  if (ec) resolved = folder;
  const fs::path canonical = fs::weakly_canonical(resolved, ec);
  if (!ec) resolved = canonical;
  fs::path walked;
  for (const fs::path& part : resolved) {
    walked /= part;
    if (FileTypes::IsOfType(part, FileTypes::kVphys6Name)) return walked;
  }
  return std::nullopt;
}

bool SavePhysicsFile(const fs::path& file, int64_t mode) {
  if (mode != kSaveBinary && mode != kSaveXml) return false;
  // Where the bytes would really go: the write follows links.
  fs::path written = file;
  try {
    written = FollowLinks(file);
  } catch (const Error&) {
    // the write reports the broken link itself
  }
  const fs::path folder = written.has_parent_path() ? written.parent_path() : fs::path(".");
  if (const std::optional<fs::path> bundle = PhysicsBundleAt(folder)) {
    ShowMessage("error: " + Quoted(file.filename()) + " was not saved: it would go into " +
                Quoted(bundle->filename()) +
                ", a physics bundle of the planning product, which this program never writes "
                "into; choose a folder outside it");
    return false;
  }
  if (mode == kSaveBinary) {
    return SaveFileAtomically(file,
                              [](std::ostream& out) { Module1::gPhysics.WriteBinaryFile(out); });
  }
  return SaveFileAtomically(file, [](std::ostream& out) { Module1::gPhysics.SaveXML(out); });
}

std::optional<std::string> ReadPrinterSettings(const fs::path& folder) {
  const fs::path file = folder / kPrinterSettingsFileName;
  if (!Exists(file)) return std::nullopt;
  try {
    return ReadDocumentBytes(file);
  } catch (const std::exception& e) {
    ShowMessage("error: the printer settings could not be read (" + std::string(e.what()) +
                "); the default page setup stays in use");
    return std::nullopt;
  }
}

bool WritePrinterSettings(const fs::path& folder, const std::string& settings) {
  if (!MakeFolder(folder)) return false;
  return SaveFileAtomically(folder / kPrinterSettingsFileName,
                            [&settings](std::ostream& out) { out << settings; });
}

bool WritePreferences(const fs::path& folder) {
  const fs::path file = folder / kPreferencesFileName;
  if (UnreadPreferences() == file) {
    if (Exists(file)) {
      if (const std::optional<std::string> failure = MoveAside(file)) {
        ShowMessage("error: the preferences were not saved: " + Quoted(file) +
                    " could not be read and could not be moved aside (" + *failure +
                    "), so it is kept");
        return false;
      }
    }
    UnreadPreferences().reset();
  }
  if (!MakeFolder(folder)) return false;
  return SaveFileAtomically(file,
                            [](std::ostream& out) { Module1::gPhysics.WriteBinaryFile(out); });
}

PreferencesRead ReadPreferences(const fs::path& folder) {
  const fs::path file = folder / kPreferencesFileName;
  if (UnreadPreferences() == file) UnreadPreferences().reset();
  if (!Exists(file)) return PreferencesRead::Missing;
  try {
    LoadPhysicsFile(file);
    return PreferencesRead::Loaded;
  } catch (const std::exception& e) {
    // The next write of the preferences would replace the user's file: keep it.
    const std::optional<std::string> failure = MoveAside(file);
    if (failure) UnreadPreferences() = file;
    const std::string kept =
        failure ? "; it could not be moved aside (" + *failure + "), so it is not written over"
                : "; it was moved aside to \"" + std::string(kDamagedPreferencesFileName) + "\"";
    ShowMessage("error: the preferences " + Quoted(file) + " could not be read (" + e.what() + ")" +
                kept + " and the default physics stays in use");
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
