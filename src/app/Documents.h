#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <pugixml.hpp>

// The document roads without a window: which file type an item is, which
// reader takes it, which message the user sees. The window adds the dialogs,
// the drops and the success steps on its controls.
namespace tesqa {

// A file or folder chosen, dropped or passed by the system; empty for none.
using DocumentItem = std::filesystem::path;

// What a road loaded.
enum class OpenOutcome { Nothing, PhysicsLoaded, ExportLoaded };

// The name of the physics document inside a physics bundle folder.
inline constexpr char kBundlePhysicsName[] = "Physics.xml";
// The physics identifier that means none is loaded.
inline constexpr char kNoPhysicsID[] = "????";

// The most a document may hold; real exports and physics files are kilobytes.
inline constexpr uintmax_t kMaxDocumentBytes = uintmax_t{64} << 20;

// The name by which messages call a file: its own name, and a bundle's
// "Physics.xml" with the bundle's name in front.
std::string DocumentName(const DocumentItem& file);

// The whole content of a document file. Only a regular file of at most
// kMaxDocumentBytes is read, and opening never blocks (a named pipe is refused
// like a folder or a device). Throws tesqa::IOError naming the file otherwise,
// and when the file changed while it was read, as every reader of a document
// file does: it grew, shrank, was written or replaced, or, changed within the
// last minute when it was opened (and not a save of the program's own unchanged
// since), it gave other bytes when it was read once more after a short pause.
std::string ReadDocumentBytes(const DocumentItem& file);

// A test's seam: `step` runs before each part of a document file is read, with
// the offset of the part (0 first), in its read and in a second read, so that a
// test can change the file while it is read. The program sets none.
void SetDocumentReadStep(std::function<void(size_t offset)> step);
// A test's seam: the clock against which a file's change time is judged recent
// (the system's real-time clock while none is set).
void SetDocumentClock(std::function<struct timespec()> now);

// The pause before a file changed within the last minute is read once more. A
// writer inside one write copies even the largest document into the system's
// cache within a few milliseconds, unless the system has taken the processor
// from it: then it waits for its turn, a scheduling period of up to some 25 ms on
// a busy machine. 50 ms lets such a writer finish before the second read, and is
// less than a user notices in the opening of a file.
inline constexpr std::chrono::milliseconds kDocumentRereadPause{50};
// A test's seam: the pause before a second read; a test with no writer at work
// has none to wait for.
void SetDocumentRereadPause(std::chrono::milliseconds pause);

// The readers. Each reads all or nothing: on false (or an exception) the model,
// the settings and the global XML documents are as they were. An XML document
// refused is shown as ""<name>" is not opened: " + reason + ", line n" (an XML
// error's reason is "XML error: " + the parser's message), once its tree is
// freed; a binary file's as "error: " + reason + the file's name.
//
// A QA export (type vqa6) into Module1::gPlaque and the check point; the
// document then becomes Module1::gQA_XMLDocument. False for another type, a
// file that does not load and a document the plan reader refuses (no
// "properties", a value it cannot read, far too much markup), which is reported.
bool ReadExportFile(const DocumentItem& item);
// A physics XML (any type; the root element decides) into Module1::gPhysics;
// the document then becomes Module1::gPhysics_XMLDocument. False for a missing
// file, a file that does not load and a root of another name (reported by the
// physics reader) or content the reader refuses, which is reported.
bool ReadPhysicsXmlFile(const DocumentItem& item);
// A binary physics file (Int64 version, then the record) into Module1::gPhysics
// and the three settings; Module1::gPhysics_XMLDocument is emptied. Throws
// tesqa::IOError when it cannot be read, and the reader's error, the file's name
// added, when the record cannot be read.
void LoadPhysicsFile(const DocumentItem& item);
// `load` (LoadPhysicsFile when none is given) for an item of type tesqa: false
// for another type; a failure is shown as "error: " + its message and gives
// false.
bool ReadBinaryPhysicsFile(const DocumentItem& item,
                           const std::function<bool(const DocumentItem&)>& load = {});

// The window's part of the roads. The readers default to the core readers; the
// success hooks run after the road has set Module1::gCalcMode.
class DocumentTarget {
 public:
  virtual ~DocumentTarget() = default;
  virtual bool OpenTesExportFile(const DocumentItem& item) { return ReadExportFile(item); }
  virtual bool OpenTesPhysicsFile(const DocumentItem& item) { return ReadPhysicsXmlFile(item); }
  virtual bool OpenTesQAFile(const DocumentItem& item) { return ReadBinaryPhysicsFile(item); }
  // Select the Physics tab, mark the physics list for rebuilding, refresh.
  virtual void PhysicsLoaded() {}
  // Select the Sources tab, rebuild the sources table, refresh.
  virtual void ExportLoaded() {}
};

// The Open dialog's road: vqa6, a vphys6 folder, tesqa, xml, in this order; a
// test that fails passes on to the next. An item it opens nothing of is named
// with the reason: not found, no bundle, or a type it does not open (a failed
// read has said why itself).
OpenOutcome OpenDocument(const DocumentItem& item, DocumentTarget& target);
// The drop road: any folder holding "Physics.xml", then tesqa, vqa6, xml; a
// missing file is ignored; what no test takes is reported as "The dropped
// object was not recognized"; a QA export while no physics is loaded warns "Be
// sure to load a radionuclide physics file".
OpenOutcome HandleDroppedDocument(const DocumentItem& item, DocumentTarget& target);
// An item the system passes (the command line, a later launch, the desktop):
// the drop road, but what it opens nothing of is named with the reason, as on
// the Open dialog's road.
OpenOutcome OpenSystemDocument(const DocumentItem& item, DocumentTarget& target);

// --- Saving ----------------------------------------------------------------------

// Modes of SavePhysicsFile.
inline constexpr int64_t kSaveBinary = 0;
inline constexpr int64_t kSaveXml = 1;

// The name the save dialog proposes: "TesQAPhysics_" + identifier + ".tesqa"
// (binary) or ".xml", the identifier with path separators and control
// characters replaced by "_" and cut at a character boundary where the name
// would exceed the 255 bytes a file's name may have. "" for another mode.
std::string ProposedPhysicsFileName(const std::string& uniqueID, int64_t mode);

// The physics bundle (a .vphys6 folder) that `folder` is or lies in, after links
// are resolved; nothing when it is in none. The planning product's bundles are
// never written into.
std::optional<std::filesystem::path> PhysicsBundleAt(const std::filesystem::path& folder);

// Writes Module1::gPhysics with the three settings as a binary physics file
// (kSaveBinary) or the program's own XML (kSaveXml), replacing the file
// atomically. A file that would go into a physics bundle is refused with a
// message that says so. A failure is reported as "error: " + reason, the old
// file stays and the result is false; another mode gives false at once.
bool SavePhysicsFile(const std::filesystem::path& file, int64_t mode);

// --- Preferences -----------------------------------------------------------------

inline constexpr char kPreferencesFileName[] = "TesQAPrefs";
inline constexpr char kPrinterSettingsFileName[] = "TesQAPrinterSettings.txt";
// Where preferences that could not be read are kept, replacing an older copy.
inline constexpr char kDamagedPreferencesFileName[] = "TesQAPrefs.damaged";

// The printer settings text of `folder`, whole and as stored; nullopt when the
// file is missing or cannot be read (that is reported, and never thrown).
std::optional<std::string> ReadPrinterSettings(const std::filesystem::path& folder);
// Writes the printer settings text as its raw bytes, atomically; a failure is
// reported and gives false.
bool WritePrinterSettings(const std::filesystem::path& folder, const std::string& settings);

// Writes "TesQAPrefs" (the Int64 version, then the physics record with the
// three settings) into `folder`, creating the folder when missing. A failure is
// reported as "error: " + reason, the old file stays and the result is false.
bool WritePreferences(const std::filesystem::path& folder);

enum class PreferencesRead { Loaded, Missing, Failed };
// Reads "TesQAPrefs" of `folder`, opened for reading only, into
// Module1::gPhysics and the three settings. A file that cannot be opened or
// read changes nothing (Failed): it is moved aside to
// kDamagedPreferencesFileName, so that no later write replaces it, and the
// message says so.
PreferencesRead ReadPreferences(const std::filesystem::path& folder);

// The launch's restore of the physics context: true when "TesQAPrefs" was read.
// When it is missing, `createPreferences` writes it from the current state and
// the user is told "Preferences file created", or "Preferences file not found"
// when that failed.
bool RestorePreferences(const std::filesystem::path& folder,
                        const std::function<bool()>& createPreferences);

}  // namespace tesqa
