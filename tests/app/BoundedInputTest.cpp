// Numbers beyond any plan, typed, pasted or read, damaged binary files and files
// changed while they are read, as the user meets them in the running window:
// refused with a beep or a message, the case kept, and nothing on the window
// reads "nan" or "inf". Documents in every encoding the parser reads.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <QClipboard>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTest>

#include "app/Documents.h"
#include "app/ShellFixture.h"
#include "dose/QACheck.h"
#include "model/Descriptor.h"
#include "model/NumberBounds.h"
#include "model/NumberText.h"
#include "support/DemoCase.h"
#include "support/TextForms.h"

namespace tesqa::testing {
namespace {

const char* const kFarValues[] = {"1e308", "-1.7976931348623157e308", "1e200"};

std::string PhysicsBytes() {
  std::ostringstream out;
  Module1::gPhysics.WriteBinaryFile(out);
  return out.str();
}

std::string PlanBytes() {
  const Point3D& p = Module1::gCalcPoint;
  const Point3D& t = Module1::gTesCalcPoint;
  std::ostringstream out;
  out.precision(17);
  out << p.x << ',' << p.y << ',' << p.z << ';' << t.x << ',' << t.y << ',' << t.z << ';'
      << Module1::gCalcPointTesDose << ';' << Module1::gPlaque.slots.size();
  for (const Seed& s : Module1::gPlaque.slots) out << ';' << s.center.x << ',' << s.calibStrength;
  return out.str();
}

// Every text the window shows in a field, a label, the formula or a table.
std::vector<QString> ShownTexts(BrachyWndw& w) {
  std::vector<QString> texts;
  for (const QLineEdit* field : w.findChildren<QLineEdit*>()) texts.push_back(field->text());
  for (const QLabel* label : w.findChildren<QLabel*>()) texts.push_back(label->text());
  for (const QPlainTextEdit* text : w.findChildren<QPlainTextEdit*>()) {
    texts.push_back(text->toPlainText());
  }
  for (const QTableView* table : w.findChildren<QTableView*>()) {
    const QAbstractItemModel* model = table->model();
    for (int r = 0; r < model->rowCount(); ++r) {
      for (int c = 0; c < model->columnCount(); ++c) {
        texts.push_back(model->data(model->index(r, c)).toString());
      }
    }
  }
  return texts;
}

void ExpectNoNonFinite(BrachyWndw& w, const std::string& what) {
  for (const QString& text : ShownTexts(w)) {
    const QString lower = text.toLower();
    // Words may hold the letters; a number never does.
    const bool number = !text.isEmpty() && (text[0].isDigit() || text[0] == '-');
    EXPECT_FALSE(number && (lower.contains("nan") || lower.contains("inf")))
        << what << ": \"" << text.toStdString() << "\"";
    EXPECT_FALSE(lower == "nan" || lower == "inf" || lower == "-inf")
        << what << ": \"" << text.toStdString() << "\"";
  }
}

class BoundedInput : public ShellTest {
 protected:
  // The demo case in the open window.
  BrachyWndw& OpenDemo() {
    LoadDemoCase();
    BrachyWndw& w = OpenWindow();
    w.plaqueDirty = true;
    w.grListDirty = true;
    w.UpdateTab(Module1::gCalcMode);
    Settle();
    return w;
  }

  // Pastes `text` over what the field holds and presses Return, as the user does.
  void PasteAndCommit(QLineEdit* field, const QString& text) {
    ASSERT_TRUE(FocusOn(field));
    field->selectAll();
    QApplication::clipboard()->setText(text);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    ASSERT_EQ(field->text(), text);
    QTest::keyClick(field, Qt::Key_Return);
    Settle();
  }

  // Pastes each far value into `field`: refused with one beep, the stored values
  // and the field's text as they were.
  void ExpectRefused(BrachyWndw& w, QLineEdit* field) {
    const std::string name = field->objectName().toStdString();
    for (const char* value : kFarValues) {
      const std::string physics = PhysicsBytes();
      const std::string plan = PlanBytes();
      const QString shown = field->text();
      const int beeps = feedback.beeps;
      PasteAndCommit(field, value);
      EXPECT_EQ(feedback.beeps, beeps + 1) << name << " " << value;
      EXPECT_EQ(PhysicsBytes(), physics) << name << " " << value;
      EXPECT_EQ(PlanBytes(), plan) << name << " " << value;
      EXPECT_EQ(field->text(), shown) << name << " " << value;
      EXPECT_TRUE(feedback.messages.empty()) << name << " " << value;
      ExpectNoNonFinite(w, name + " " + value);
    }
  }

  TempFolder folder_;
};

TEST_F(BoundedInput, FarNumbersInTheCheckPointAreRefusedWithABeep) {
  BrachyWndw& w = OpenDemo();
  for (QLineEdit* field : {w.CalcPointX(), w.CalcPointY(), w.CalcPointZ()}) {
    ExpectRefused(w, field);
  }
  // The bound itself is a place the point may be; one step beyond it is not.
  PasteAndCommit(w.CalcPointX(), "-10000");
  EXPECT_EQ(Module1::gCalcPoint.x, -10000.0);
  const int beeps = feedback.beeps;
  w.CalcPointXArrows_Down(w.CalcPointXArrows());
  EXPECT_EQ(Module1::gCalcPoint.x, -10000.0);
  EXPECT_EQ(feedback.beeps, beeps + 1);
  ExpectNoNonFinite(w, "at the bound");
}

TEST_F(BoundedInput, FarNumbersInThePhysicsFieldsAndTableAreRefusedWithABeep) {
  BrachyWndw& w = OpenDemo();
  ClickTab(w, 1);
  for (QLineEdit* field :
       {w.PhysicsHalfLifeField(), w.PhysicsLengthField(), w.TG43SkFactorField(),
        w.TG43DoseRateField(), w.a0LineField(), w.a1LineField(), w.a2LineField(), w.a3LineField(),
        w.a4LineField(), w.a5LineField(), w.a0PointField(), w.a1PointField(), w.a2PointField(),
        w.a3PointField(), w.a4PointField(), w.a5PointField()}) {
    ExpectRefused(w, field);
  }

  // A cell of the table, through its editor.
  OnDemandListbox* list = w.PhysicsList();
  for (const char* value : kFarValues) {
    const std::string physics = PhysicsBytes();
    const int beeps = feedback.beeps;
    const QRect cell = list->visualRect(list->model()->index(2, 1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    Settle();
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor != nullptr && list->isAncestorOf(editor)) << value;
    editor->selectAll();
    QApplication::clipboard()->setText(value);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    EXPECT_EQ(feedback.beeps, beeps + 1) << value;
    EXPECT_EQ(PhysicsBytes(), physics) << value;
    ExpectNoNonFinite(w, std::string("cell ") + value);
  }
}

// What a field shows reads as the value it holds, never as the cut beginning of a
// longer number.
TEST_F(BoundedInput, AFieldShowsItsValueWhole) {
  BrachyWndw& w = OpenDemo();
  Module1::gCalcPoint = {-9999.996, 1234.567, -10000};
  Module1::gPhysics.halfLife = 9999999.99;
  Module1::gPhysics.length = -9876.54321;
  Module1::gPhysics.gr_line.a3 = -987654.321;
  ClickTab(w, 1);
  struct Shown {
    QLineEdit* field;
    double value;
  };
  const Shown cases[] = {
      {w.CalcPointX(), Module1::gCalcPoint.x},
      {w.CalcPointY(), Module1::gCalcPoint.y},
      {w.CalcPointZ(), Module1::gCalcPoint.z},
      {w.PhysicsHalfLifeField(), Module1::gPhysics.halfLife},
      {w.PhysicsLengthField(), Module1::gPhysics.length},
      {w.a3LineField(), Module1::gPhysics.gr_line.a3},
  };
  for (const Shown& c : cases) {
    const std::string name = c.field->objectName().toStdString();
    const QString text = c.field->text();
    // Whole: the text fits the field.
    EXPECT_LT(QFontMetrics(c.field->font()).horizontalAdvance(text), c.field->width() - 4)
        << name << " \"" << text.toStdString() << "\"";
    // And reads as the value, rounded to what the field has room for.
    const double read = tesqa::ReadTypedNumber(text.toStdString(), 1e300).value_or(NAN);
    EXPECT_NEAR(read, c.value, std::fabs(c.value) * 0.01) << name << " \"" << text.toStdString();
  }
}

// The doses and the ratio the window computes from far but accepted numbers fit
// their fields and read as what they are.
TEST_F(BoundedInput, FarDosesAndTheRatioAreShownWhole) {
  BrachyWndw& w = OpenDemo();
  // Every strength far up (doses of the order of 1e14 Gy, far wider than the
  // fields' "####.0000"), then far down (a ratio of the order of 1e10).
  for (const double strength : {1e6, 1e-9}) {
    Module1::gPhysics.doseRateConstant = strength > 1 ? 1e6 : 1.0;
    for (Seed& s : Module1::gPlaque.slots) {
      if (s.calibStrength > 0) s.calibStrength = strength;
    }
    w.plaqueDirty = true;
    w.UpdateTab(Module1::gCalcMode);
    Settle();
    const QAResult qa =
        EvaluateQA(Module1::gPlaque, Module1::gCalcPointTesDose, Module1::gPassTolerance);
    ASSERT_TRUE(strength < 1 ? qa.ratio > 1e8 : qa.sum > 1e12) << qa.sum << " " << qa.ratio;
    struct Shown {
      QLineEdit* field;
      double value;
    };
    const Shown cases[] = {
        {w.QADoseField(), qa.sum},
        {w.QARatioField(), qa.ratio},
        {w.TesDoseField(), Module1::gCalcPointTesDose},
    };
    for (const Shown& c : cases) {
      const std::string name =
          c.field->objectName().toStdString() + " at " + std::to_string(strength);
      const QString text = c.field->text();
      EXPECT_LT(QFontMetrics(c.field->font()).horizontalAdvance(text), c.field->width() - 4)
          << name << " \"" << text.toStdString() << "\"";
      // Reads as the value to the field's last digit.
      const double read = tesqa::ReadTypedNumber(text.toStdString(), 1e300).value_or(NAN);
      EXPECT_NEAR(read, c.value, std::max(std::fabs(c.value) * 0.01, 1e-4))
          << name << " \"" << text.toStdString();
    }
    ExpectNoNonFinite(w, "far doses");
  }
}

TEST_F(BoundedInput, ZeroFilledPreferencesAreADamagedFile) {
  WriteBytes(PreferencesFile(), std::string(539, '\0'));
  TheApp().Event_Open();
  Settle();
  BrachyWndw* w = BrachyWndw::Existing();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  ASSERT_EQ(feedback.messages.size(), 1u);
  const std::string& message = feedback.messages[0];
  EXPECT_NE(message.find("the version number is 0, not 1: this is no physics record the program "
                         "wrote"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find("moved aside to \"TesQAPrefs.damaged\""), std::string::npos) << message;
  const std::filesystem::path damaged =
      tesqa::gui::PreferencesFolder() / tesqa::kDamagedPreferencesFileName;
  EXPECT_EQ(ReadBytes(damaged), std::string(539, '\0'));
  // The defaults stay: no dose of a physics of zeros.
  EXPECT_EQ(Module1::gPhysics.uniqueID, "????");
  EXPECT_EQ(Module1::gPhysics.halfLife, 60.0);
  // Closing writes real preferences, which read back; the zeros stay aside.
  CloseMainWindow();
  Module1::InitGlobals();
  EXPECT_EQ(tesqa::ReadPreferences(tesqa::gui::PreferencesFolder()), PreferencesRead::Loaded);
  EXPECT_EQ(ReadBytes(damaged), std::string(539, '\0'));
  std::error_code ec;
  std::filesystem::remove(damaged, ec);
}

TEST_F(BoundedInput, DamagedOrFarFilesAreRefusedWithAMessageAndTheCaseStays) {
  BrachyWndw& w = OpenDemo();
  std::string export1 = DemoExportXml();
  export1.replace(export1.find("<qaCoord_X>7<"), 13, "<qaCoord_X>1e308<");
  std::string export2 = DemoExportXml();
  export2.replace(export2.find("<srceCenter_X>10.1766<"), 22, "<srceCenter_X>1e308<");
  struct File {
    const char* name;
    std::string bytes;
    std::string message;
  };
  const File files[] = {
      {"zeros.tesqa", std::string(539, '\0'),
       "error: the version number is 0, not 1: this is no physics record the program wrote in "
       "\"zeros.tesqa\""},
      {"far-point.vqa6", export1,
       "\"far-point.vqa6\" is not opened: \"qaCoord_X\" of \"QACheckPoint\": \"1e308\" is out of "
       "range (more than 10000 either side of 0), line 14"},
      {"far-seed.vqa6", export2,
       "\"far-seed.vqa6\" is not opened: \"srceCenter_X\" of \"seed.1\": \"1e308\" is out of "
       "range (more than 10000 either side of 0), line 22"},
  };
  for (const File& f : files) {
    const std::filesystem::path file = folder_ / f.name;
    WriteBytes(file, f.bytes);
    const std::string physics = PhysicsBytes();
    const std::string plan = PlanBytes();
    feedback.messages.clear();
    EXPECT_TRUE(DropFiles(&w, {file})) << f.name;
    // The read error first; the drop road then says it opened nothing.
    ASSERT_FALSE(feedback.messages.empty()) << f.name;
    EXPECT_EQ(feedback.messages.front(), f.message) << f.name;
    EXPECT_EQ(PhysicsBytes(), physics) << f.name;
    EXPECT_EQ(PlanBytes(), plan) << f.name;
    ExpectNoNonFinite(w, f.name);
  }
}

// The planning product's bundle without its second anisotropy curve: refused with a
// message that names the curve and the file; the physics stays as it was.
TEST_F(BoundedInput, ABundleThatLacksAnAnisotropyCurveIsRefused) {
  BrachyWndw& w = OpenDemo();
  std::string xml = DemoPhysicsXml();
  const size_t from = xml.find("<curveRecord.1>");
  xml.erase(from, xml.find("</curveRecord.1>") + 16 - from);
  WriteBytes(folder_ / "Lacking.vphys6" / "Physics.xml", xml);
  const std::string physics = PhysicsBytes();
  feedback.messages.clear();
  EXPECT_TRUE(DropFiles(&w, {folder_ / "Lacking.vphys6"}));
  ASSERT_FALSE(feedback.messages.empty());
  EXPECT_EQ(feedback.messages.front(),
            "\"Lacking.vphys6/Physics.xml\" is not opened: \"numAnisoCurves\" is 6 but "
            "\"curveRecord.1\" is missing, line 54");
  EXPECT_EQ(PhysicsBytes(), physics);
  ExpectNoNonFinite(w, "lacking bundle");
}

// Preferences whose physics holds an anisotropy curve without points are a damaged
// file, as the zeros are.
TEST_F(BoundedInput, PreferencesWithAnEmptyAnisotropyCurveAreADamagedFile) {
  Physics empty;
  empty.Init();
  empty.uniqueID = "empty curve";
  empty.anisotropy.resize(2);
  empty.anisotropy[0].dataPts = {{0, 1}};
  empty.anisotropy[0].numPoints = 1;
  empty.numAnisoCurves = 2;
  std::ostringstream bytes;
  empty.WriteBinaryFile(bytes);
  WriteBytes(PreferencesFile(), bytes.str());
  TheApp().Event_Open();
  Settle();
  ASSERT_NE(BrachyWndw::Existing(), nullptr);
  ASSERT_EQ(feedback.messages.size(), 1u);
  EXPECT_NE(feedback.messages[0].find("anisotropy curve 1 holds no points"), std::string::npos)
      << feedback.messages[0];
  EXPECT_NE(feedback.messages[0].find("moved aside"), std::string::npos) << feedback.messages[0];
  EXPECT_EQ(Module1::gPhysics.uniqueID, "????");
  std::error_code ec;
  std::filesystem::remove(tesqa::gui::PreferencesFolder() / tesqa::kDamagedPreferencesFileName, ec);
}

// The demo bundle and export written in UTF-16 or UTF-32 open as the user opens
// them and show what the demo in UTF-8 shows.
TEST_F(BoundedInput, TheDemoCaseInEveryEncodingShowsTheSameDoses) {
  BrachyWndw& w = OpenDemo();
  const std::filesystem::path bundle = folder_ / "Demo.vphys6";
  const std::filesystem::path physics = bundle / "Physics.xml";
  const std::filesystem::path plan = folder_ / "Demo.vqa6";
  auto dropBoth = [&] {
    feedback.messages.clear();
    EXPECT_TRUE(DropFiles(&w, {bundle}));
    EXPECT_TRUE(DropFiles(&w, {plan}));
    EXPECT_EQ(feedback.messages, std::vector<std::string>{});
  };
  WriteBytes(physics, DemoPhysicsXml());
  WriteBytes(plan, DemoExportXml());
  dropBoth();
  const std::vector<QString> shown = ShownTexts(w);
  const std::string physicsRead = PhysicsBytes();
  const std::string planRead = PlanBytes();
  for (const Form& form : kForms) {
    SCOPED_TRACE(form.name);
    Module1::InitGlobals();
    WriteBytes(physics, InForm(DemoPhysicsXml(), form));
    WriteBytes(plan, InForm(DemoExportXml(), form));
    dropBoth();
    EXPECT_EQ(PhysicsBytes(), physicsRead);
    EXPECT_EQ(PlanBytes(), planRead);
    EXPECT_EQ(ShownTexts(w), shown);
  }
}

namespace {

namespace fs = std::filesystem;

bool Later(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

struct stat StatOf(const fs::path& file) {
  struct stat st {};
  EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
  return st;
}

// Waits until the file system's clock, which moves in steps of milliseconds, has
// passed the change time `file` has, so that any later change shows in its times.
void ClockPassed(const fs::path& file) {
  const struct stat was = StatOf(file);
  const fs::path probe = file.parent_path() / ".clock";
  for (int tries = 0;; ++tries) {
    ASSERT_LT(tries, 1'000'000) << "the file system's clock stands still";
    WriteBytes(probe, "x");
    if (Later(StatOf(probe).st_ctim, was.st_ctim)) break;
  }
  fs::remove(probe);
}

// Writes `file` as a document is found: written long ago (its modification time
// an hour back), any later change showing in its times.
void WrittenLongAgo(const fs::path& file, const std::string& bytes) {
  WriteBytes(file, bytes);
  struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  ClockPassed(file);
}

// The readers' clock an hour ahead while it lives: the file read counts as
// changed long ago and is read once, so that only its times tell a writer.
class FileLongUnchanged {
 public:
  FileLongUnchanged() {
    tesqa::SetDocumentClock([] {
      struct timespec now {};
      ::clock_gettime(CLOCK_REALTIME, &now);
      now.tv_sec += 3600;
      return now;
    });
  }
  ~FileLongUnchanged() { tesqa::SetDocumentClock({}); }
  FileLongUnchanged(const FileLongUnchanged&) = delete;
  FileLongUnchanged& operator=(const FileLongUnchanged&) = delete;
};

// How a writer changes a document while the program reads it.
enum class Writer {
  // Writes it over in place; its times move.
  Rewrite,
  // Writes it over and puts its modification time back, within the second of the
  // file's last change, so that only the change time, to the nanosecond, tells.
  RewriteAtItsTime,
  // Stores into it through a shared mapping whose pages it had already written:
  // the system sets no time for such a store until it writes the pages back.
  Mapping,
  // One write of the new version, begun before the read (which set its times),
  // its bytes landing a part behind the reader and the rest before the second
  // read: no time moves once the write has begun.
  OneWrite,
};

// Changes `file` to `bytes` with `writer` while the program reads it, before the
// `step`th part it reads (from 1, counting the parts of a second read on).
class WrittenWhileRead {
 public:
  WrittenWhileRead(fs::path file, std::string bytes, Writer writer, int step)
      : file_(std::move(file)), bytes_(std::move(bytes)), writer_(writer), step_(step) {
    if (writer_ == Writer::Mapping || writer_ == Writer::OneWrite) Map();
    tesqa::SetDocumentReadStep([this](size_t offset) { Step(offset); });
  }
  ~WrittenWhileRead() {
    tesqa::SetDocumentReadStep({});
    if (map_ != MAP_FAILED) ::munmap(map_, bytes_.size());
  }
  WrittenWhileRead(const WrittenWhileRead&) = delete;
  WrittenWhileRead& operator=(const WrittenWhileRead&) = delete;

  bool written() const { return written_; }
  // Whether the writer changed the file as it means to, unseen by the file's
  // times where it means to be: a store through the mapping after the system
  // wrote its pages back sets the times as a write does; a rewrite at its time
  // that fell into the next second is seen by a comparison of whole seconds.
  bool asMeant() const {
    const struct stat now = StatOf(file_);
    switch (writer_) {
      case Writer::Rewrite:
        return true;
      case Writer::RewriteAtItsTime:
        return now.st_ctim.tv_sec == opened_.st_ctim.tv_sec &&
               SameTime(now.st_mtim, opened_.st_mtim);
      case Writer::Mapping:
      case Writer::OneWrite:
        return SameTime(now.st_ctim, opened_.st_ctim) && SameTime(now.st_mtim, opened_.st_mtim);
    }
    return false;
  }

 private:
  // Maps the file and writes its pages as they are, or with the first page of
  // the new version where one write begins; that sets its times.
  void Map() {
    const tesqa::Descriptor fd(::open(file_.c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(fd.valid());
    ASSERT_EQ(StatOf(file_).st_size, static_cast<off_t>(bytes_.size()));
    map_ = ::mmap(nullptr, bytes_.size(), PROT_READ | PROT_WRITE, MAP_SHARED, fd.get(), 0);
    ASSERT_NE(map_, MAP_FAILED);
    auto* const bytes = static_cast<volatile char*>(map_);
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    if (writer_ == Writer::OneWrite) {
      landed_ = std::min(page, bytes_.size());
      ASSERT_EQ(::pwrite(fd.get(), bytes_.data(), landed_, 0), static_cast<ssize_t>(landed_));
    }
    for (size_t at = 0; at < bytes_.size(); at += page) bytes[at] = bytes[at];
    ClockPassed(file_);
  }

  // The new version's bytes up to `end` where the file holds the old ones.
  void Land(size_t end) {
    std::memcpy(static_cast<char*>(map_) + landed_, bytes_.data() + landed_, end - landed_);
    landed_ = end;
  }

  void Step(size_t offset) {
    if (++steps_ == 1) opened_ = StatOf(file_);
    if (writer_ != Writer::Rewrite && writer_ != Writer::RewriteAtItsTime && map_ == MAP_FAILED) {
      return;  // not mapped: the test has failed already
    }
    if (writer_ == Writer::OneWrite) {
      if (written_) return;
      if (steps_ > 1 && offset == 0) {  // the first read is done: the write ends
        Land(bytes_.size());
        written_ = true;
      } else {
        Land(std::max(landed_, offset));
      }
      return;
    }
    if (steps_ != step_) return;
    written_ = true;
    if (writer_ == Writer::Mapping) {
      std::memcpy(map_, bytes_.data(), bytes_.size());
      return;
    }
    const struct stat was = StatOf(file_);
    std::ofstream(file_, std::ios::binary | std::ios::trunc) << bytes_;
    if (writer_ == Writer::RewriteAtItsTime) {
      const struct timespec times[2] = {was.st_atim, was.st_mtim};
      ::utimensat(AT_FDCWD, file_.c_str(), times, 0);
    }
  }

  fs::path file_;
  std::string bytes_;
  Writer writer_;
  int step_;
  void* map_ = MAP_FAILED;
  size_t landed_ = 0;  // of the new version, by one write
  int steps_ = 0;
  struct stat opened_ {};  // the file when its read began
  bool written_ = false;
};

// `text` inserted after the first `after` of `document`.
std::string Inserted(std::string document, const std::string& after, const std::string& text) {
  document.insert(document.find(after) + after.size(), text);
  return document;
}

// `document` with every `from` replaced by `to`.
std::string AllReplaced(std::string document, const std::string& from, const std::string& to) {
  for (size_t at = document.find(from); at != std::string::npos; at = document.find(from, at)) {
    document.replace(at, from.size(), to);
    at += to.size();
  }
  return document;
}

std::string BinaryPhysics(double halfLife) {
  Physics physics = Module1::gPhysics;
  physics.halfLife = halfLife;
  std::ostringstream out;
  physics.WriteBinaryFile(out);
  return out.str();
}

}  // namespace

// A file written while it is read, at its size or not, is refused as one that
// grows or shrinks is: read on, it would give a case that neither version holds
// (here the first seeds of one and the last of the other). Rewritten, its times
// tell, however long ago it changed before; stored into through a mapping or
// still inside one write, it changed within the last minute, and its second read
// gives other bytes. The case stays.
TEST_F(BoundedInput, AFileWrittenWhileItIsReadIsRefusedAndTheCaseStays) {
  BrachyWndw& w = OpenDemo();
  // Large enough to be read in parts: the seeds before a long comment in one part,
  // those after it in a later one.
  const std::string comment = "<!--" + std::string(600'000, 'c') + "-->\n";
  const std::string demo = DemoExportXml();
  const std::string padded = Inserted(demo, "</seed.6>", comment);
  const std::string before = AllReplaced(padded, "<calibStrength>3.10<", "<calibStrength>4.10<");
  const std::string after = AllReplaced(padded, "<calibStrength>3.10<", "<calibStrength>9.10<");
  std::string shorter = after;
  shorter.erase(shorter.find("-->") - 1, 1);
  const std::string physics = Inserted(DemoPhysicsXml(), "<TesPhysics>", comment);
  const std::string physicsBefore = AllReplaced(physics, "<halfLife>59.4<", "<halfLife>58.4<");
  const std::string physicsAfter = AllReplaced(physics, "<halfLife>59.4<", "<halfLife>50.4<");
  const struct {
    const char* what;
    fs::path file;
    std::string before;
    std::string after;
    Writer writer;
    int step;
  } cases[] = {
      {"an export at its size", folder_ / "Same.vqa6", before, after, Writer::Rewrite, 2},
      {"an export grown", folder_ / "Grown.vqa6", before, after + "\n", Writer::Rewrite, 2},
      {"an export shrunk", folder_ / "Shrunk.vqa6", before, shorter, Writer::Rewrite, 2},
      {"an export at its size and time", folder_ / "Timed.vqa6", before, after,
       Writer::RewriteAtItsTime, 2},
      {"a bundle's physics at its size", folder_ / "Same.vphys6" / "Physics.xml", physicsBefore,
       physicsAfter, Writer::Rewrite, 2},
      {"a binary physics file at its size", folder_ / "Same.tesqa", BinaryPhysics(58.4),
       BinaryPhysics(50.4), Writer::Rewrite, 1},
      {"an export at its size through a mapping", folder_ / "Mapped.vqa6", before, after,
       Writer::Mapping, 2},
      {"a bundle's physics through a mapping between its reads",
       folder_ / "Mapped.vphys6" / "Physics.xml", physicsBefore, physicsAfter, Writer::Mapping, 4},
      {"a binary physics file through a mapping between its reads", folder_ / "Mapped.tesqa",
       BinaryPhysics(58.4), BinaryPhysics(50.4), Writer::Mapping, 2},
      {"an export by one write", folder_ / "Written.vqa6", before, after, Writer::OneWrite, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_EQ(k.before.size() == k.after.size(),
              std::string_view(k.what).find("at its size") != std::string_view::npos ||
                  k.writer == Writer::Mapping || k.writer == Writer::OneWrite);
    const fs::path dropped = k.file.filename() == "Physics.xml" ? k.file.parent_path() : k.file;
    const std::string physicsRead = PhysicsBytes();
    const std::string planRead = PlanBytes();
    const std::vector<QString> shown = ShownTexts(w);
    // Once in a while the writer does not write as it means to (the system wrote
    // the mapped pages back, the rewrite fell into the next second): it tries again.
    for (int tries = 1;; ++tries) {
      ASSERT_LE(tries, 100) << "the writer never wrote as it meant to";
      WrittenLongAgo(k.file, k.before);
      feedback.messages.clear();
      // Rewritten, the file is refused for its times alone.
      std::optional<FileLongUnchanged> old;
      if (k.writer == Writer::Rewrite || k.writer == Writer::RewriteAtItsTime) old.emplace();
      const WrittenWhileRead writer(k.file, k.after, k.writer, k.step);
      EXPECT_TRUE(DropFiles(&w, {dropped}));
      EXPECT_TRUE(writer.written()) << "the file was read before the writer wrote";
      if (!writer.written() || writer.asMeant()) break;
    }
    EXPECT_EQ(
        feedback.messages.empty() ? "nothing said" : feedback.messages.front(),
        "error: \"" + tesqa::DocumentName(k.file) + "\" changed while it was read; it is not read");
    EXPECT_EQ(PhysicsBytes(), physicsRead);
    EXPECT_EQ(PlanBytes(), planRead);
    EXPECT_EQ(ShownTexts(w), shown);
  }
}

}  // namespace
}  // namespace tesqa::testing
