#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/AtomicFile.h"
#include "app/DocumentFixture.h"
#include "app/Documents.h"
#include "model/Errors.h"
#include "model/Module1.h"
#include "model/PhysicsSamples.h"

namespace {

namespace fs = std::filesystem;
using tesqa::testing::DemoPhysicsXml;
using tesqa::testing::ReadBytes;
using tesqa::testing::WriteBytes;

const std::string kVersion1("\x01\0\0\0\0\0\0\0", 8);

std::string Repeated(const std::string& text, int times) {
  std::string repeated;
  for (int k = 0; k < times; ++k) repeated += text;
  return repeated;
}

std::vector<std::string> FolderEntries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Files may grow to `bytes` at most while it lives: a write beyond fails with
// EFBIG, even for root, as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

class Saving : public tesqa::testing::DocumentTest {
 protected:
  tesqa::testing::RecordingFeedback feedback_;
};

}  // namespace

TEST_F(Saving, ProposedNamesCarryTheSanitisedIdentifier) {
  struct Case {
    std::string id;
    int64_t mode;
    std::string name;
  };
  const Case cases[] = {
      {"????", tesqa::kSaveBinary, "TesQAPhysics_????.tesqa"},
      {"????", tesqa::kSaveXml, "TesQAPhysics_????.xml"},
      {"6711", tesqa::kSaveXml, "TesQAPhysics_6711.xml"},
      {"../../etc/x", tesqa::kSaveBinary, "TesQAPhysics_.._.._etc_x.tesqa"},
      {"a\\b\tc\nd\x7f", tesqa::kSaveXml, "TesQAPhysics_a_b_c_d_.xml"},
      {"I-125 \xC3\xA9", tesqa::kSaveBinary, "TesQAPhysics_I-125 \xC3\xA9.tesqa"},
      {"6711", 2, ""},
      // A name has at most 255 bytes: the identifier is cut to fit, never inside a character.
      {std::string(1000, 'W'), tesqa::kSaveBinary,
       "TesQAPhysics_" + std::string(236, 'W') + ".tesqa"},
      {std::string(1000, 'W'), tesqa::kSaveXml, "TesQAPhysics_" + std::string(238, 'W') + ".xml"},
      {"a" + Repeated("\xC3\xA9", 200), tesqa::kSaveBinary,
       "TesQAPhysics_a" + Repeated("\xC3\xA9", 117) + ".tesqa"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tesqa::ProposedPhysicsFileName(c.id, c.mode), c.name) << c.id;
  }
}

TEST_F(Saving, SaveThenOpenGivesBackTheSamePhysics) {
  const Physics saved = tesqa::testing::SamplePhysics();
  for (int64_t mode : {tesqa::kSaveBinary, tesqa::kSaveXml}) {
    Module1::InitGlobals();
    Module1::gPhysics = saved;
    Module1::gCalcMode = 0;
    Module1::gTG43ListMode = 1;
    Module1::gPassTolerance = 7.5;
    const fs::path file = folder_ / tesqa::ProposedPhysicsFileName("6711", mode);
    WriteBytes(file, "an older file of that name");
    ASSERT_TRUE(tesqa::SavePhysicsFile(file, mode)) << mode;
    if (mode == tesqa::kSaveBinary) {
      EXPECT_EQ(ReadBytes(file).substr(0, 8), kVersion1);
    }

    Module1::InitGlobals();
    tesqa::DocumentTarget target;
    ASSERT_EQ(tesqa::OpenDocument(file, target), tesqa::OpenOutcome::PhysicsLoaded) << mode;
    Physics expected = saved;
    if (mode == tesqa::kSaveXml) {
      // The own XML does not carry the computed G(1,90) nor an anisotropy
      // curve's polynomial switch.
      expected.G190 = 1.0;
      for (CurveRecord& c : expected.anisotropy) c.useCoeff = false;
    }
    EXPECT_EQ(Module1::gPhysics, expected) << mode;
    EXPECT_EQ(Module1::gTG43ListMode, 1) << mode;
    EXPECT_EQ(Module1::gPassTolerance, 7.5) << mode;
    EXPECT_EQ(Module1::gCalcMode, 1) << "an opened physics file shows the Physics tab";
  }
  EXPECT_FALSE(tesqa::SavePhysicsFile(folder_ / "x", 2));
  EXPECT_FALSE(fs::exists(folder_ / "x"));
  EXPECT_TRUE(feedback_.messages.empty());
  EXPECT_EQ(FolderEntries(folder_.path()),
            (std::vector<std::string>{"TesQAPhysics_6711.tesqa", "TesQAPhysics_6711.xml"}))
      << "no temporary file is left behind";
}

// Every file below `dir`, links named as links, with the bytes of the regular files.
std::vector<std::string> Tree(const fs::path& dir) {
  std::vector<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    std::string line = fs::relative(entry.path(), dir).string();
    if (entry.is_symlink()) {
      line += " -> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_regular_file()) {
      line += ": " + ReadBytes(entry.path());
    }
    entries.push_back(line);
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

TEST_F(Saving, NothingIsSavedIntoAPhysicsBundle) {
  const fs::path bundle = folder_ / "I125.vphys6";
  WriteBytes(bundle / "Physics.xml", DemoPhysicsXml());
  fs::create_directories(bundle / "inner");
  fs::create_directories(folder_ / "Other.VPHYS6");
  fs::create_directories(folder_ / "mine" / "I125.vphys6.old");
  fs::create_directory_symlink(bundle, folder_ / "plain");  // a bundle behind a plain name
  fs::create_directory_symlink(bundle / "inner", folder_ / "deep");
  fs::create_symlink(bundle / "new.xml", folder_ / "link.xml");  // dangling, into the bundle
  fs::create_symlink("I125.vphys6/Physics.xml", folder_ / "physics.xml");
  const std::vector<std::string> before = Tree(folder_.path());
  Module1::gPhysics = tesqa::testing::SamplePhysics();

  struct Refused {
    fs::path chosen;
    std::string bundle;
  };
  const Refused refused[] = {
      {bundle / "TesQAPhysics_6711.xml", "I125.vphys6"},
      {bundle / "inner" / "TesQAPhysics_6711.tesqa", "I125.vphys6"},
      {folder_ / "Other.VPHYS6" / "x.xml", "Other.VPHYS6"},
      {folder_ / "plain" / "x.xml", "I125.vphys6"},
      {folder_ / "deep" / "x.tesqa", "I125.vphys6"},
      {folder_ / "link.xml", "I125.vphys6"},
      {folder_ / "physics.xml", "I125.vphys6"},  // would replace the bundle's own file
      {folder_ / "mine" / ".." / "I125.vphys6" / "x.xml", "I125.vphys6"},
  };
  for (const Refused& c : refused) {
    for (int64_t mode : {tesqa::kSaveBinary, tesqa::kSaveXml}) {
      SCOPED_TRACE(c.chosen.string() + " " + std::to_string(mode));
      feedback_.messages.clear();
      EXPECT_FALSE(tesqa::SavePhysicsFile(c.chosen, mode));
      ASSERT_EQ(feedback_.messages.size(), 1u);
      EXPECT_EQ(feedback_.messages[0],
                "error: \"" + c.chosen.filename().string() +
                    "\" was not saved: it would go into \"" + c.bundle +
                    "\", a physics bundle of the planning product, which this program never "
                    "writes into; choose a folder outside it");
      EXPECT_EQ(Tree(folder_.path()), before);
    }
  }

  // Names that only look like a bundle's, and a way out of one, are saved.
  feedback_.messages.clear();
  for (const fs::path& chosen : {folder_ / "mine" / "I125.vphys6.old" / "x.xml",
                                 bundle / ".." / "y.xml", folder_ / "z.vphys6"}) {
    EXPECT_TRUE(tesqa::SavePhysicsFile(chosen, tesqa::kSaveXml)) << chosen;
    EXPECT_TRUE(fs::is_regular_file(chosen)) << chosen;
  }
  EXPECT_TRUE(feedback_.messages.empty());
  EXPECT_EQ(ReadBytes(bundle / "Physics.xml"), DemoPhysicsXml());
}

TEST_F(Saving, FirstLaunchWritesTheDefaultPreferences) {
  const fs::path prefsFolder = folder_ / "config";  // not there yet
  bool created = false;
  EXPECT_FALSE(tesqa::RestorePreferences(prefsFolder, [&] {
    created = tesqa::WritePreferences(prefsFolder);
    return created;
  }));
  ASSERT_TRUE(created);
  EXPECT_EQ(feedback_.messages, std::vector<std::string>{"Preferences file created"});
  const std::string prefs = ReadBytes(prefsFolder / "TesQAPrefs");
  EXPECT_EQ(prefs.size(), 539u);
  EXPECT_EQ(prefs.substr(0, 8), kVersion1);

  // The next launch reads it back.
  feedback_.messages.clear();
  EXPECT_TRUE(tesqa::RestorePreferences(prefsFolder, [] { return false; }));
  EXPECT_TRUE(feedback_.messages.empty());

  // A first launch whose write fails says so and goes on with the defaults.
  const fs::path blocked = folder_ / "file" / "config";
  WriteBytes(folder_ / "file", "a file where the folder would be");
  EXPECT_FALSE(
      tesqa::RestorePreferences(blocked, [&] { return tesqa::WritePreferences(blocked); }));
  ASSERT_EQ(feedback_.messages.size(), 2u);
  EXPECT_EQ(feedback_.messages[0].rfind("error: ", 0), 0u) << feedback_.messages[0];
  EXPECT_EQ(feedback_.messages[1], "Preferences file not found");
}

TEST_F(Saving, PreferencesRestoreThePhysicsContext) {
  Module1::gPhysics = tesqa::testing::SamplePhysics();
  Module1::gCalcMode = 1;
  Module1::gTG43ListMode = 1;
  Module1::gPassTolerance = 15.0;
  ASSERT_TRUE(tesqa::WritePreferences(folder_.path()));
  const Physics saved = Module1::gPhysics;

  Module1::InitGlobals();
  EXPECT_EQ(tesqa::ReadPreferences(folder_.path()), tesqa::PreferencesRead::Loaded);
  EXPECT_EQ(Module1::gPhysics, saved);
  EXPECT_EQ(Module1::gCalcMode, 1);
  EXPECT_EQ(Module1::gTG43ListMode, 1);
  EXPECT_EQ(Module1::gPassTolerance, 15.0);
  EXPECT_TRUE(feedback_.messages.empty());
}

TEST_F(Saving, DamagedPreferencesAreReportedAndTheDefaultsStay) {
  Module1::gPhysics = tesqa::testing::SamplePhysics();
  ASSERT_TRUE(tesqa::WritePreferences(folder_.path()));
  const std::string whole = ReadBytes(folder_ / "TesQAPrefs");
  std::string hugeCount = whole;
  hugeCount[8 + 7] = 0x40;  // an anisotropy curve count far beyond its bound

  for (const std::string& damaged : {whole.substr(0, 100), whole.substr(0, 4), hugeCount}) {
    WriteBytes(folder_ / "TesQAPrefs", damaged);
    Module1::InitGlobals();
    const Physics defaults = Module1::gPhysics;
    feedback_.messages.clear();
    bool created = false;
    EXPECT_FALSE(tesqa::RestorePreferences(folder_.path(), [&] { return created = true; }));
    EXPECT_FALSE(created) << "a damaged file is not a missing one";
    EXPECT_EQ(Module1::gPhysics, defaults);
    EXPECT_EQ(Module1::gCalcMode, 0);
    EXPECT_EQ(Module1::gPassTolerance, 10.0);
    ASSERT_EQ(feedback_.messages.size(), 1u);
    EXPECT_EQ(feedback_.messages[0].rfind("error: the preferences ", 0), 0u)
        << feedback_.messages[0];
    EXPECT_NE(feedback_.messages[0].find("moved aside to \"TesQAPrefs.damaged\""),
              std::string::npos)
        << feedback_.messages[0];
    // The user's file is kept, the older copy replaced, before anything is written.
    EXPECT_EQ(ReadBytes(folder_ / "TesQAPrefs.damaged"), damaged);
    EXPECT_FALSE(fs::exists(folder_ / "TesQAPrefs"));
    ASSERT_TRUE(tesqa::WritePreferences(folder_.path()));
    EXPECT_EQ(ReadBytes(folder_ / "TesQAPrefs.damaged"), damaged);
  }
}

// Where the damaged file cannot be moved aside (something else holds the name),
// no write of the preferences replaces it; once it can go, the write goes on.
TEST_F(Saving, DamagedPreferencesThatCannotBeMovedAsideAreNeverWrittenOver) {
  const std::string damaged = "damaged";
  WriteBytes(folder_ / "TesQAPrefs", damaged);
  fs::create_directory(folder_ / "TesQAPrefs.damaged");
  WriteBytes(folder_ / "TesQAPrefs.damaged" / "kept", "x");
  EXPECT_EQ(tesqa::ReadPreferences(folder_.path()), tesqa::PreferencesRead::Failed);
  ASSERT_EQ(feedback_.messages.size(), 1u);
  EXPECT_NE(feedback_.messages[0].find("could not be moved aside"), std::string::npos)
      << feedback_.messages[0];

  feedback_.messages.clear();
  EXPECT_FALSE(tesqa::WritePreferences(folder_.path()));
  EXPECT_EQ(ReadBytes(folder_ / "TesQAPrefs"), damaged);
  ASSERT_EQ(feedback_.messages.size(), 1u);
  EXPECT_EQ(feedback_.messages[0].rfind("error: ", 0), 0u) << feedback_.messages[0];
  EXPECT_NE(feedback_.messages[0].find("TesQAPrefs"), std::string::npos) << feedback_.messages[0];

  fs::remove_all(folder_ / "TesQAPrefs.damaged");
  EXPECT_TRUE(tesqa::WritePreferences(folder_.path()));
  EXPECT_EQ(ReadBytes(folder_ / "TesQAPrefs.damaged"), damaged);
  EXPECT_EQ(tesqa::ReadPreferences(folder_.path()), tesqa::PreferencesRead::Loaded);
}

// The two preference files are read each on its own: a failure of one is
// reported and never keeps the other from being read.
TEST_F(Saving, ThePreferenceFilesAreReadIndependently) {
  Module1::gPhysics = tesqa::testing::SamplePhysics();
  ASSERT_TRUE(tesqa::WritePreferences(folder_.path()));
  const Physics saved = Module1::gPhysics;
  fs::create_directory(folder_ / "TesQAPrinterSettings.txt");

  Module1::InitGlobals();
  EXPECT_EQ(tesqa::ReadPrinterSettings(folder_.path()), std::nullopt);
  EXPECT_EQ(tesqa::ReadPreferences(folder_.path()), tesqa::PreferencesRead::Loaded);
  EXPECT_EQ(Module1::gPhysics, saved);
  EXPECT_EQ(feedback_.messages,
            std::vector<std::string>{"error: the printer settings could not be read (could not "
                                     "open \"TesQAPrinterSettings.txt\": it is a folder, not a "
                                     "file); the default page setup stays in use"});
}

// A save sweeps the leftovers of interrupted saves of its target, and only those:
// files named as the user might name them, a backup above all, stay.
TEST_F(Saving, ASaveRemovesOnlyWhatInterruptedSavesOfItsTargetLeft) {
  const struct {
    std::string name;
    std::function<bool()> save;
  } targets[] = {
      {tesqa::kPreferencesFileName, [&] { return tesqa::WritePreferences(folder_.path()); }},
      {"plan.tesqa",
       [&] { return tesqa::SavePhysicsFile(folder_ / "plan.tesqa", tesqa::kSaveBinary); }},
  };
  for (const auto& target : targets) {
    SCOPED_TRACE(target.name);
    const std::string dot = "." + target.name + ".";
    const std::vector<std::string> leftovers = {dot + "tesqa-save-a1B2c3",
                                                dot + "tesqa-save-000000"};
    const std::vector<std::string> others = {
        dot + "backup",                      // the user's own
        dot + "a1B2c3",                      // six letters or digits, but no save's mark
        dot + "tesqa-save-abc",              // not mkstemp's six characters
        dot + "tesqa-save-abcdefg",          // seven
        dot + "tesqa-save-ab_def",           // not a letter or digit
        ".other.tesqa-save-a1B2c3",          // another target's
        target.name + ".tesqa-save-a1B2c3",  // no leading dot
    };
    for (const std::string& name : leftovers) WriteBytes(folder_ / name, "half a record");
    for (const std::string& name : others) WriteBytes(folder_ / name, "x");
    fs::create_directory(folder_ / (dot + "tesqa-save-folder"));  // six letters, but a folder
    fs::create_directory_symlink(folder_.path(), folder_ / (dot + "tesqa-save-zzzzzz"));

    ASSERT_TRUE(target.save());
    std::vector<std::string> expected = others;
    expected.push_back(dot + "tesqa-save-folder");
    expected.push_back(dot + "tesqa-save-zzzzzz");
    expected.push_back(target.name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderEntries(folder_.path()), expected);
    for (const auto& entry : fs::directory_iterator(folder_.path())) fs::remove_all(entry.path());
  }
  EXPECT_TRUE(feedback_.messages.empty());
}

// A linked preferences file is saved beside the file it names, under that file's
// name, and that is where the sweep looks: the leftovers there go, the user's
// backups in both folders stay.
TEST_F(Saving, TheSweepOfALinkedFileLooksWhereTheSaveWrites) {
  const fs::path config = folder_ / "config", dotfiles = folder_ / "dotfiles";
  fs::create_directory(config);
  fs::create_directory(dotfiles);
  fs::create_symlink("../dotfiles/tesqa-prefs", config / tesqa::kPreferencesFileName);
  const fs::path leftover = dotfiles / ".tesqa-prefs.tesqa-save-k1lled";
  WriteBytes(leftover, "half a record");
  WriteBytes(dotfiles / ".tesqa-prefs.backup", "the user's");
  WriteBytes(config / ".TesQAPrefs.backup", "the user's");

  tesqa::RemoveInterruptedSaves(config / tesqa::kPreferencesFileName);  // as a start does
  EXPECT_FALSE(fs::exists(leftover));
  WriteBytes(leftover, "half a record");
  ASSERT_TRUE(tesqa::WritePreferences(config));
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_TRUE(fs::is_symlink(config / tesqa::kPreferencesFileName));
  EXPECT_EQ(FolderEntries(dotfiles),
            (std::vector<std::string>{".tesqa-prefs.backup", "tesqa-prefs"}));
  EXPECT_EQ(FolderEntries(config), (std::vector<std::string>{".TesQAPrefs.backup", "TesQAPrefs"}));
  EXPECT_TRUE(feedback_.messages.empty());
}

namespace {

// The temporary files beside `target`: "." + its name + ".tesqa-save-" + six characters.
std::vector<std::string> TemporariesOf(const fs::path& target) {
  const std::string prefix = "." + target.filename().string() + ".tesqa-save-";
  std::vector<std::string> names;
  for (const std::string& name : FolderEntries(target.parent_path())) {
    if (name.size() == prefix.size() + 6 && name.rfind(prefix, 0) == 0) names.push_back(name);
  }
  return names;
}

// A save of `target` in a process of its own that the system kills while it
// writes the temporary file (the disk quota it runs into ends it, as a kill -9
// would); true when it died so.
bool SaveKilledWhileWriting(const fs::path& target) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 8;
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
      tesqa::WriteFileAtomically(target, [](std::ostream& out) { out << std::string(64, 'n'); });
    } catch (...) {
    }
    ::_exit(0);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) &&
         WTERMSIG(status) == SIGXFSZ;
}

// Another running program in the middle of a save: it holds the temporary file
// `path` as a save does while it writes, until the object goes.
class SaveInAnotherProgram {
 public:
  explicit SaveInAnotherProgram(const fs::path& path) {
    int ready[2], end[2];
    if (::pipe(ready) != 0 || ::pipe(end) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(end[1]);
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
      const bool held = fd >= 0 && ::flock(fd, LOCK_EX) == 0 && ::write(fd, "half", 4) == 4;
      ::write(ready[1], held ? "1" : "0", 1);
      char c;
      ::read(end[0], &c, 1);  // until told to end
      ::_exit(0);
    }
    char c = '0';
    held_ = pid_ > 0 && ::read(ready[0], &c, 1) == 1 && c == '1';
    end_ = end[1];
    for (int fd : {ready[0], ready[1], end[0]}) ::close(fd);
  }
  ~SaveInAnotherProgram() {
    if (end_ >= 0) ::close(end_);  // the program ends
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  }
  SaveInAnotherProgram(const SaveInAnotherProgram&) = delete;
  SaveInAnotherProgram& operator=(const SaveInAnotherProgram&) = delete;
  bool held() const { return held_; }

 private:
  pid_t pid_ = -1;
  int end_ = -1;
  bool held_ = false;
};

}  // namespace

// A save killed between writing its temporary file and the rename leaves the old
// file whole and the temporary beside it; the next start removes that leftover,
// and never the temporary of a save that another running program is writing.
TEST_F(Saving, TheNextStartRemovesWhatKilledSavesLeftButNotARunningSave) {
  const fs::path prefs = folder_ / tesqa::kPreferencesFileName;
  const fs::path printer = folder_ / tesqa::kPrinterSettingsFileName;
  ASSERT_TRUE(tesqa::WritePreferences(folder_.path()));
  ASSERT_TRUE(tesqa::WritePrinterSettings(folder_.path(), "v=1"));
  const std::string before = ReadBytes(prefs);
  ASSERT_TRUE(SaveKilledWhileWriting(prefs));
  ASSERT_TRUE(SaveKilledWhileWriting(printer));
  const std::vector<std::string> killedPrefs = TemporariesOf(prefs);
  ASSERT_EQ(killedPrefs.size(), 1u);
  ASSERT_EQ(TemporariesOf(printer).size(), 1u);
  EXPECT_EQ(ReadBytes(prefs), before);
  EXPECT_EQ(ReadBytes(printer), "v=1");

  {
    SaveInAnotherProgram running(folder_ / ".TesQAPrefs.tesqa-save-run123");
    ASSERT_TRUE(running.held());
    // The start-up's sweep.
    for (const fs::path& file : {prefs, printer}) tesqa::RemoveInterruptedSaves(file);
    EXPECT_EQ(TemporariesOf(prefs), std::vector<std::string>{".TesQAPrefs.tesqa-save-run123"});
    EXPECT_TRUE(TemporariesOf(printer).empty());
    // A save of this program meanwhile leaves the other program's temporary too.
    ASSERT_TRUE(tesqa::WritePreferences(folder_.path()));
    EXPECT_EQ(TemporariesOf(prefs), std::vector<std::string>{".TesQAPrefs.tesqa-save-run123"});
  }
  // Once that program has gone without its rename, the temporary is a leftover.
  tesqa::RemoveInterruptedSaves(prefs);
  EXPECT_TRUE(TemporariesOf(prefs).empty());
  EXPECT_EQ(FolderEntries(folder_.path()),
            (std::vector<std::string>{"TesQAPrefs", "TesQAPrinterSettings.txt"}));
  EXPECT_TRUE(feedback_.messages.empty());
}

TEST_F(Saving, ADanglingLinkIsKeptAndTheFileItNamesWritten) {
  fs::create_directory(folder_ / "real");
  fs::create_symlink("real/physics.xml", folder_ / "link.xml");     // relative, and dangling
  fs::create_symlink(folder_ / "link.xml", folder_ / "link2.xml");  // a chain of two
  Module1::gPhysics = tesqa::testing::SamplePhysics();
  ASSERT_TRUE(tesqa::SavePhysicsFile(folder_ / "link2.xml", tesqa::kSaveXml));
  EXPECT_TRUE(fs::is_symlink(folder_ / "link.xml"));
  EXPECT_TRUE(fs::is_symlink(folder_ / "link2.xml"));
  EXPECT_EQ(fs::read_symlink(folder_ / "link.xml"), "real/physics.xml");
  ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(folder_ / "real" / "physics.xml")));
  EXPECT_NE(ReadBytes(folder_ / "real" / "physics.xml").find("<uniqueID>6711 &lt;"),
            std::string::npos);

  // A loop of links is an error, and nothing is written.
  fs::create_symlink("loop-b", folder_ / "loop-a");
  fs::create_symlink("loop-a", folder_ / "loop-b");
  EXPECT_FALSE(tesqa::SavePhysicsFile(folder_ / "loop-a", tesqa::kSaveXml));
  ASSERT_EQ(feedback_.messages.size(), 1u);
  EXPECT_EQ(feedback_.messages[0].rfind("error: could not follow the link ", 0), 0u)
      << feedback_.messages[0];
  EXPECT_TRUE(fs::is_symlink(folder_ / "loop-a"));
}

TEST_F(Saving, OnlyARegularFileIsEverReplaced) {
  ASSERT_EQ(::mkfifo((folder_ / "pipe.xml").c_str(), 0600), 0);
  fs::create_symlink("/dev/null", folder_ / "TesQAPrefs");  // preferences switched off
  Module1::gPhysics = tesqa::testing::SamplePhysics();
  EXPECT_FALSE(tesqa::SavePhysicsFile(folder_ / "pipe.xml", tesqa::kSaveXml));
  EXPECT_FALSE(tesqa::WritePreferences(folder_.path()));
  ASSERT_EQ(feedback_.messages.size(), 2u);
  for (const std::string& message : feedback_.messages) {
    EXPECT_NE(message.find("it is not a regular file"), std::string::npos) << message;
  }
  EXPECT_EQ(fs::symlink_status(folder_ / "pipe.xml").type(), fs::file_type::fifo);
  EXPECT_TRUE(fs::is_symlink(folder_ / "TesQAPrefs"));
  EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
}

TEST_F(Saving, PreferencesAreOpenedForReadingOnly) {
  ASSERT_TRUE(tesqa::WritePreferences(folder_.path()));
  fs::permissions(folder_ / "TesQAPrefs", fs::perms::owner_read, fs::perm_options::replace);
  Module1::gPhysics = tesqa::testing::SamplePhysics();
  EXPECT_EQ(tesqa::ReadPreferences(folder_.path()), tesqa::PreferencesRead::Loaded);
  EXPECT_EQ(Module1::gPhysics.uniqueID, "????");
}

TEST_F(Saving, AFailedWriteKeepsTheOldFileAndIsReported) {
  ASSERT_TRUE(tesqa::WritePreferences(folder_.path()));
  const std::string before = ReadBytes(folder_ / "TesQAPrefs");
  Module1::gPhysics = tesqa::testing::SamplePhysics();  // a larger record

  {
    FileSizeLimit limit(200);
    EXPECT_FALSE(tesqa::WritePreferences(folder_.path()));
  }
  EXPECT_EQ(ReadBytes(folder_ / "TesQAPrefs"), before);
  ASSERT_EQ(feedback_.messages.size(), 1u);
  EXPECT_EQ(feedback_.messages[0].rfind("error: could not write ", 0), 0u) << feedback_.messages[0];
  EXPECT_EQ(FolderEntries(folder_.path()), std::vector<std::string>{"TesQAPrefs"});

  // A folder the program may not write to (root may write anywhere).
  if (geteuid() != 0) {
    feedback_.messages.clear();
    fs::permissions(folder_.path(), fs::perms::owner_read | fs::perms::owner_exec,
                    fs::perm_options::replace);
    EXPECT_FALSE(tesqa::WritePreferences(folder_.path()));
    EXPECT_FALSE(tesqa::SavePhysicsFile(folder_ / "TesQAPrefs", tesqa::kSaveXml));
    fs::permissions(folder_.path(), fs::perms::owner_all, fs::perm_options::replace);
    // A file the user may only read, in a folder the user may write.
    fs::permissions(folder_ / "TesQAPrefs", fs::perms::owner_read, fs::perm_options::replace);
    EXPECT_FALSE(tesqa::WritePreferences(folder_.path()));
    fs::permissions(folder_ / "TesQAPrefs", fs::perms::owner_read | fs::perms::owner_write,
                    fs::perm_options::replace);
    EXPECT_EQ(ReadBytes(folder_ / "TesQAPrefs"), before);
    EXPECT_EQ(feedback_.messages.size(), 3u);
  }

  // A path whose parent is a regular file.
  feedback_.messages.clear();
  EXPECT_FALSE(tesqa::SavePhysicsFile(folder_ / "TesQAPrefs" / "x.tesqa", tesqa::kSaveBinary));
  ASSERT_EQ(feedback_.messages.size(), 1u);
  EXPECT_EQ(feedback_.messages[0].rfind("error: ", 0), 0u);
  EXPECT_EQ(ReadBytes(folder_ / "TesQAPrefs"), before);
}

TEST_F(Saving, AWriterThatFailsLeavesNoTrace) {
  WriteBytes(folder_ / "kept.xml", "old");
  EXPECT_THROW(tesqa::WriteFileAtomically(folder_ / "kept.xml",
                                          [](std::ostream& out) {
                                            out << "half";
                                            throw tesqa::IOError("stopped");
                                          }),
               tesqa::IOError);
  EXPECT_EQ(ReadBytes(folder_ / "kept.xml"), "old");
  EXPECT_EQ(FolderEntries(folder_.path()), std::vector<std::string>{"kept.xml"});

  // Replacing keeps the file's permissions; a folder is never replaced.
  fs::permissions(folder_ / "kept.xml", fs::perms::owner_read | fs::perms::owner_write,
                  fs::perm_options::replace);
  tesqa::WriteFileAtomically(folder_ / "kept.xml", [](std::ostream& out) { out << "new"; });
  EXPECT_EQ(ReadBytes(folder_ / "kept.xml"), "new");
  EXPECT_EQ(fs::status(folder_ / "kept.xml").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directory(folder_ / "dir.xml");
  EXPECT_FALSE(
      tesqa::SaveFileAtomically(folder_ / "dir.xml", [](std::ostream& out) { out << "x"; }));
  EXPECT_TRUE(fs::is_directory(folder_ / "dir.xml"));
}

TEST_F(Saving, PrinterSettingsAreKeptAsRawBytes) {
  EXPECT_EQ(tesqa::ReadPrinterSettings(folder_.path()), std::nullopt);
  const std::string settings("v=1\npaper=A4\0\xff", 14);
  ASSERT_TRUE(tesqa::WritePrinterSettings(folder_.path(), settings));
  EXPECT_EQ(ReadBytes(folder_ / "TesQAPrinterSettings.txt"), settings);
  EXPECT_EQ(tesqa::ReadPrinterSettings(folder_.path()), settings);
  ASSERT_TRUE(tesqa::WritePrinterSettings(folder_.path(), ""));
  EXPECT_EQ(tesqa::ReadPrinterSettings(folder_.path()), std::string());
}
