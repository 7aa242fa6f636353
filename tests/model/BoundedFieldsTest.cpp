// Every bounded number of every file format, opened on the road a user opens the
// file by: at its bound it is taken, just past it on either side of 0 the file is
// refused naming the number and the file, and nothing changes. The bounds expected here are written
// out on their own, so that a bound undone or widened in a reader's table fails.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/DocumentFixture.h"
#include "app/Documents.h"
#include "model/BoundedFields.h"
#include "model/DocumentEdits.h"
#include "model/Module1.h"
#include "model/NumberText.h"
#include "model/Physics.h"
#include "model/PhysicsSamples.h"
#include "model/XmlHelpers.h"
#include "support/RecordingFeedback.h"

namespace {

namespace fs = std::filesystem;
using Module1::gPhysics;
using Module1::gPlaque;
using tesqa::testing::DemoExportXml;
using tesqa::testing::DemoPhysics;
using tesqa::testing::DemoPhysicsXml;
using tesqa::testing::LineOf;
using tesqa::testing::WithText;
using tesqa::testing::WriteBytes;

// The largest finite double, used as the bound of the binary file's G190; the next double past it
// is infinity, so refusing that value takes the not-finite branch of the expected message.
constexpr double kMax = std::numeric_limits<double>::max();

// One bounded number as this test expects it: where the file holds it, its
// bound, and where the program keeps it after a read.
struct Field {
  // How the reader's table and the refusal message name the number; for a point of dataPts in XML
  // it is "item 1" or "item 2", and the digit picks the item.
  std::string name;
  // Both +bound and -bound must be taken and the next double beyond either refused, so the bound
  // is inclusive and the same on both sides of 0.
  double bound;
  // Read after each accepted open and compared with == to the value written, so the file's text
  // must read back as exactly that double.
  std::function<double()> kept;
  std::string element = {};  // the element holding it in an XML file, if not `name`
  size_t offset = 0;         // where a binary file holds it
};

// TesXml and OwnXml are both read by ReadPhysicsXmlFile, Binary by ReadBinaryPhysicsFile and
// Export by ReadExportFile.
enum class Format { TesXml, OwnXml, Binary, Export };

// `file` is the name the bytes are written under in the test folder, and every expected message
// quotes it.
struct FormatCase {
  const char* what;
  Format format;
  std::string file;
  std::vector<Field> fields;
};

// The pass tolerance is kept in the settings, not in gPhysics, so an accepted read is checked
// there.
double PassTolerance() {
  return Physics::Settings::Current().passTolerance;
}

// slots.at(0) throws std::out_of_range if the plan holds no seed; the export's seed that messages
// call "seed.1" is expected in slot 0.
const Seed& FirstSeed() {
  return gPlaque.slots.at(0);
}

std::vector<Field> PhysicsHeader(bool own) {
  std::vector<Field> fields = {
      {"halfLife", 1e7, [] { return gPhysics.halfLife; }},
      {"length", 1e4, [] { return gPhysics.length; }},
      {"doseRateConstant", 1e6, [] { return gPhysics.doseRateConstant; }},
      {"tissueFactor", 1e6, [] { return gPhysics.tissueFactor; }},
      {"G190", 1e6, [] { return gPhysics.G190_0; }},
      {"activity2Sk", 1e6, [] { return gPhysics.activity2Sk; }},
      {"RBE", 1e6, [] { return gPhysics.RBE; }},
  };
  // The planning product's XML carries no pass tolerance, so it is added only for the program's
  // own formats.
  if (own) fields.push_back({"passTolerance", 1e6, PassTolerance});
  return fields;
}

// The coefficients and the first point of the line g(r); `at` is where the
// binary record holds the curve.
std::vector<Field> LineCurve(size_t at) {
  const char* const names[] = {"a0", "a1", "a2", "a3", "a4", "a5"};
  std::vector<Field> fields;
  // k is captured by value so each lambda keeps its own index; coefficient k sits at at + 64 + 8k,
  // so a2 is at at + 80.
  for (int k = 0; k < 6; ++k) {
    fields.push_back({names[k], 1e6,
                      [k] {
                        const CurveRecord& c = gPhysics.gr_line;
                        return std::vector<double>{c.a0, c.a1, c.a2, c.a3, c.a4, c.a5}[k];
                      },
                      "", at + 64 + 8 * k});
  }
  // The first point's x and y follow the six coefficients, at at + 168 and at + 176.
  fields.push_back(
      {"item 1", 1e6, [] { return gPhysics.gr_line.dataPts.at(0).x; }, "dataPts", at + 168});
  fields.push_back(
      {"item 2", 1e6, [] { return gPhysics.gr_line.dataPts.at(0).y; }, "dataPts", at + 176});
  return fields;
}

std::vector<FormatCase> Formats() {
  const Physics demo = DemoPhysics();
  // The binary record: the version, eight integers, then the header's Doubles;
  // the line g(r) follows the three reserved Doubles, eight Booleans and four texts.
  const size_t line =
      8 + 64 + 72 + 24 + 8 + 1 + demo.uniqueID.size() + 1 + demo.menuName.size() + 2 * (1 + 6);
  std::vector<Field> binary;
  const std::vector<Field> header = PhysicsHeader(true);
  // The nine header Doubles in file order; "G190 of the file" takes the header's G190 entry, kept
  // as G190_0, while "G190" is kept in gPhysics.G190.
  for (const char* name : {"halfLife", "length", "doseRateConstant", "tissueFactor",
                           "G190 of the file", "activity2Sk", "RBE", "G190", "passTolerance"}) {
    Field f{name, 1e6, [] { return 0.0; }};
    for (const Field& h : header) {
      // Takes the header's bound and kept value; the name is set back afterwards so the file's
      // G190 keeps its binary name.
      if (h.name == name || (h.name == "G190" && std::string(name) == "G190 of the file")) f = h;
    }
    f.name = name;
    // With bound kMax every finite value is taken and only infinity is refused.
    if (f.name == "G190") f = {"G190", kMax, [] { return gPhysics.G190; }};
    // Offsets follow insertion order: halfLife 72, length 80, G190 128, passTolerance 136, so the
    // header ends at 144.
    f.offset = 72 + 8 * binary.size();
    binary.push_back(f);
  }
  // The binary reader names the curve point as x and y of point 0, so the expected table and
  // messages use these names; the element stays set but the binary path never reads it.
  for (Field f : LineCurve(line)) {
    if (f.name == "item 1") f.name = "x of point 0";
    if (f.name == "item 2") f.name = "y of point 0";
    binary.push_back(f);
  }

  std::vector<Field> tes = PhysicsHeader(false);
  std::vector<Field> own = PhysicsHeader(true);
  // The XML formats get offset 0, which only the binary case would use.
  for (const Field& f : LineCurve(0)) {
    tes.push_back(f);
    own.push_back(f);
  }

  std::vector<Field> exportFields = {
      {"implantHours", 1e6, [] { return gPlaque.duration; }},
      {"qaCoord_X", 1e4, [] { return Module1::gTesCalcPoint.x; }},
      {"qaCoord_Y", 1e4, [] { return Module1::gTesCalcPoint.y; }},
      {"qaCoord_Z", 1e4, [] { return Module1::gTesCalcPoint.z; }},
      {"tesDose_Gy", 1e6, [] { return Module1::gCalcPointTesDose; }},
      {"activeLength_mm", 1e4, [] { return FirstSeed().activeLength; }},
      {"srceCenter_X", 1e4, [] { return FirstSeed().center.x; }},
      {"srceCenter_Y", 1e4, [] { return FirstSeed().center.y; }},
      {"srceCenter_Z", 1e4, [] { return FirstSeed().center.z; }},
      {"srceLeft_X", 1e4, [] { return FirstSeed().left.x; }},
      {"srceLeft_Y", 1e4, [] { return FirstSeed().left.y; }},
      {"srceLeft_Z", 1e4, [] { return FirstSeed().left.z; }},
      {"srceRight_X", 1e4, [] { return FirstSeed().right.x; }},
      {"srceRight_Y", 1e4, [] { return FirstSeed().right.y; }},
      {"srceRight_Z", 1e4, [] { return FirstSeed().right.z; }},
      {"r_mm", 1e4, [] { return FirstSeed().r0; }},
      {"srceDose_Gy", 1e6, [] { return FirstSeed().dose0; }},
      {"calibStrength", 1e6, [] { return FirstSeed().calibStrength; }},
      {"dkdStrength", 1e6, [] { return FirstSeed().dkdStrength0; }},
      {"t_hrs", 1e6, [] { return FirstSeed().t0; }},
  };
  return {
      {"planning product's physics XML", Format::TesXml, "Case.vphys6/Physics.xml", tes},
      {"own physics XML", Format::OwnXml, "own.xml", own},
      {"binary physics", Format::Binary, "case.tesqa", binary},
      {"QA export", Format::Export, "case.vqa6", exportFields},
  };
}

// The entries of the readers' tables that belong to `format`.
template <typename Record, size_t N>
void AddTable(std::vector<std::pair<std::string, double>>& out,
              const tesqa::fields::BoundedField<Record> (&table)[N]) {
  for (const auto& f : table) out.emplace_back(std::string(f.name), f.bound);
}

std::vector<std::pair<std::string, double>> ReaderTables(Format format) {
  using namespace tesqa::fields;
  std::vector<std::pair<std::string, double>> out;
  // The export has no curve, so it returns before the curve entries the three physics formats
  // share.
  switch (format) {
    case Format::TesXml:
      AddTable(out, kTesPhysicsHeader);
      break;
    case Format::OwnXml:
      AddTable(out, kOwnPhysicsHeader);
      break;
    case Format::Binary:
      AddTable(out, kBinaryPhysicsHeader);
      break;
    case Format::Export:
      AddTable(out, kExportHeader);
      AddTable(out, kExportCheckPoint);
      AddTable(out, kExportSeed);
      return out;
  }
  AddTable(out, kCurveCoefficients);
  // Both coordinates of the point share kCurvePoint; the name follows the format, as Formats()
  // names them.
  out.emplace_back(format == Format::Binary ? "x of point 0" : "item 1", kCurvePoint);
  out.emplace_back(format == Format::Binary ? "y of point 0" : "item 2", kCurvePoint);
  return out;
}

std::string WithDouble(std::string bytes, size_t offset, double value) {
  // The record is taken by value, so binary_ stays intact; only the 8 bytes at `offset` change.
  std::memcpy(bytes.data() + offset, &value, sizeof value);  // little-endian, as written
  return bytes;
}

class BoundedFields : public tesqa::testing::DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    // Fixed settings before any read, so a read that changes them, or a refusal that leaves them
    // changed, shows in the comparison.
    Physics::Settings{1, 1, 12.5}.Apply();
    gPhysics = tesqa::testing::SamplePhysics();
    const Physics demo = DemoPhysics();
    std::ostringstream own;
    // The own XML and binary files are written from the demo physics, so each case changes a
    // single number in a file otherwise as written.
    demo.SaveXML(own);
    ownXml_ = own.str();
    std::ostringstream binary;
    demo.WriteBinaryFile(binary);
    binary_ = binary.str();
  }

  // The file of `format` holding `value` for `field`, and the line of its element.
  std::string Document(Format format, const Field& field, double value, size_t& line) const {
    // The test compares kept() exactly with `value`, so this text must read back as the same
    // double.
    const std::string text = tesqa::FormatShortest(value);
    // The binary path returns before the element is read, so names such as "x of point 0" never
    // reach std::stoi.
    if (format == Format::Binary) return WithDouble(binary_, field.offset, value);
    const std::string& intact = format == Format::TesXml   ? DemoPhysicsXml()
                                : format == Format::OwnXml ? ownXml_
                                                           : DemoExportXml();
    const bool item = !field.element.empty();
    const std::string tag = item ? field.element : field.name;
    // For "item 2", substr(5) is "2", the index handed to WithText; fields found by their own tag
    // pass 0.
    const std::string doc = WithText(intact, tag, text, item ? std::stoi(field.name.substr(5)) : 0);
    // The refusal message must give this line; the binary path leaves `line` untouched and its
    // message has none.
    line = LineOf(doc, tag);
    return doc;
  }

  // Opens `bytes` as the file `name` on the user's road: the messages shown.
  std::vector<std::string> Open(Format format, const std::string& name, const std::string& bytes,
                                bool& read) {
    const fs::path file = folder_ / name;
    WriteBytes(file, bytes);
    // Collects the messages shown while it lives, so only those of this one read are returned.
    tesqa::testing::RecordingFeedback feedback;
    switch (format) {
      case Format::Binary:
        read = tesqa::ReadBinaryPhysicsFile(file, {});
        break;
      case Format::Export:
        read = tesqa::ReadExportFile(file);
        break;
      default:
        read = tesqa::ReadPhysicsXmlFile(file);
    }
    return feedback.messages;
  }

  std::string ownXml_;
  std::string binary_;
};

// The part of the message that names the number in `format`.
std::string Named(Format format, const Field& field, const std::string& text) {
  const std::string curve = "\"lineAttenData/curveRecord.0\"";
  if (format == Format::Binary) {
    // 72 + 8 * 9 = 144 is where the header Doubles end; header offsets reach at most 136 and curve
    // offsets lie past 144.
    const bool inCurve = field.offset > 72 + 8 * 9;
    return (inCurve ? field.name + " of the line g(r)" : "\"" + field.name + "\"") + " " + text;
  }
  if (!field.element.empty())
    return field.name + " of \"dataPts\" in " + curve + ": \"" + text + "\"";
  // Among all expected fields, a0 to a5 are the only two-letter names starting with 'a'.
  if (field.name.size() == 2 && field.name[0] == 'a') {
    return "\"" + field.name + "\" in " + curve + ": \"" + text + "\"";
  }
  std::string parent = "hdr";
  if (format == Format::Export) {
    // implantHours falls under "header", the names starting with "qa" and tesDose_Gy under
    // "QACheckPoint", and every other export field under "seed.1".
    parent = field.name == "implantHours"                                   ? "header"
             : field.name.rfind("qa", 0) == 0 || field.name == "tesDose_Gy" ? "QACheckPoint"
                                                                            : "seed.1";
  }
  return "\"" + field.name + "\" of \"" + parent + "\": \"" + text + "\"";
}

}  // namespace

TEST_F(BoundedFields, EveryBoundedNumberOfEveryFormatIsTakenAtItsBoundAndRefusedPastIt) {
  for (const FormatCase& format : Formats()) {
    SCOPED_TRACE(format.what);
    // The readers' tables hold exactly the bounds expected here.
    using Bounds = std::set<std::pair<std::string, double>>;
    Bounds expected;
    for (const Field& f : format.fields) expected.emplace(f.name, f.bound);
    const auto tables = ReaderTables(format.format);
    // The set comparison catches a name or bound missing or extra; the size check catches a
    // duplicated entry the set would merge.
    EXPECT_EQ(Bounds(tables.begin(), tables.end()), expected);
    EXPECT_EQ(tables.size(), expected.size());

    for (const Field& field : format.fields) {
      SCOPED_TRACE(field.name);
      // Snapshot taken before the accepted reads, which change the globals and are undone below.
      const Physics physicsBefore = gPhysics;
      const Plaque plaqueBefore = gPlaque;
      const Physics::Settings settingsBefore = Physics::Settings::Current();
      for (const double value : {field.bound, -field.bound}) {
        size_t line = 0;
        bool read = false;
        EXPECT_TRUE(
            Open(format.format, format.file, Document(format.format, field, value, line), read)
                .empty());
        EXPECT_TRUE(read);
        EXPECT_EQ(field.kept(), value);
      }
      // Undoes the accepted reads so the refusals are checked against the state from before this
      // field.
      gPhysics = physicsBefore;
      gPlaque = plaqueBefore;
      settingsBefore.Apply();

      // Just past the bound on either side of 0.
      const double above = std::nextafter(field.bound, INFINITY);
      for (const double past : {above, -above}) {
        size_t line = 0;
        bool read = true;
        const std::string doc = Document(format.format, field, past, line);
        const std::vector<std::string> messages = Open(format.format, format.file, doc, read);
        EXPECT_FALSE(read) << past;
        const std::string text = tesqa::FormatShortest(past);
        const std::string fault =
            std::isinf(past) ? "is not a finite number" : tesqa::OutOfRangeText(field.bound);
        const std::string named = format.format == Format::Binary && std::isinf(past)
                                      ? "\"" + field.name + "\""
                                      : Named(format.format, field, text);
        // Binary refusals start with "error:" and end with the quoted file name, with no line; XML
        // refusals quote the file first and end with the element's line.
        const std::string message =
            format.format == Format::Binary
                ? "error: " + named + " " + fault + " in \"" + format.file + "\""
                : "\"" + format.file + "\" is not opened: " + named + " " + fault + ", line " +
                      std::to_string(line);
        EXPECT_EQ(messages, std::vector<std::string>{message});
        // A refused file must leave the physics, the plan and the settings exactly as they were.
        EXPECT_EQ(gPhysics, physicsBefore) << past;
        EXPECT_EQ(gPlaque, plaqueBefore) << past;
        EXPECT_EQ(Physics::Settings::Current(), settingsBefore) << past;
      }
    }
  }
}
