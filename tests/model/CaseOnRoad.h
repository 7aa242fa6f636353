#pragma once

// A case loaded on the road a user opens files by, the documents of the demo
// case of each kind, and what a read may change, compared byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/DocumentFixture.h"
#include "app/Documents.h"
#include "model/BinaryStream.h"
#include "model/DocumentEdits.h"
#include "model/Module1.h"
#include "model/Physics.h"
#include "model/PhysicsSamples.h"
#include "model/PlaqueRecords.h"

namespace tesqa::testing {

enum class Kind { Planning, Own, Export };

inline const char* KindName(Kind kind) {
  return kind == Kind::Planning ? "planning product's physics"
         : kind == Kind::Own    ? "own physics"
                                : "QA export";
}

// The demo case's file of `kind`; the program's own as it writes the demo physics.
inline std::string Intact(Kind kind) {
  if (kind == Kind::Own) return OwnDemoXml();
  return kind == Kind::Planning ? DemoPhysicsXml() : DemoExportXml();
}

// An element of a document: the first `tag` after the opening tags `within`, in
// their order.
struct Place {
  std::vector<std::string> within;
  std::string tag;
};

inline size_t StartOf(const std::string& doc, const Place& place) {
  size_t at = 0;
  for (const std::string& anchor : place.within) {
    at = doc.find("<" + anchor + ">", at);
    EXPECT_NE(at, std::string::npos) << anchor;
    at += anchor.size() + 2;
  }
  at = doc.find("<" + place.tag + ">", at);
  EXPECT_NE(at, std::string::npos) << place.tag;
  return at;
}

inline size_t EndOf(const std::string& doc, const Place& place, size_t start) {
  return doc.find("</" + place.tag + ">", start) + place.tag.size() + 3;
}

// The line, from 1, of the byte at `offset`.
inline size_t LineAtOffset(const std::string& doc, size_t offset) {
  return static_cast<size_t>(std::count(doc.begin(), doc.begin() + offset, '\n')) + 1;
}

// A damaged document and the line its message must give.
struct Damaged {
  std::string text;
  size_t line = 0;
};

// `doc` with the text of the element at `place` put to `value`; the line is the
// element's.
inline Damaged WithValue(const std::string& doc, const Place& place, const std::string& value) {
  const size_t start = StartOf(doc, place);
  const size_t end = EndOf(doc, place, start);
  Damaged damaged{doc, LineAtOffset(doc, start)};
  damaged.text.replace(start, end - start, "<" + place.tag + ">" + value + "</" + place.tag + ">");
  return damaged;
}

// `doc` with its text `from` replaced by `to`.
inline std::string Replaced(std::string doc, const std::string& from, const std::string& to) {
  const size_t at = doc.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return doc.replace(at, from.size(), to);
}

// `doc` with its declaration naming `encoding`.
inline std::string Declaring(const std::string& doc, const std::string& encoding) {
  return Replaced(doc, "encoding=\"UTF-8\"", "encoding=\"" + encoding + "\"");
}

// How the refusal of a byte that is no character tells the user to mend the file.
inline const std::string kMendEncoding =
    " (save the file as UTF-8, or declare the encoding it is written in, such as "
    "encoding=\"windows-1252\")";

inline std::string RecordBytes(const Physics& p) {
  std::ostringstream out;
  BinaryWriter writer(out);
  p.WriteBinary(writer);
  return out.str();
}

// What a read may change: the physics with its settings, the plan and the check
// point.
struct Loaded {
  Physics physics;
  Physics::Settings settings;
  Plaque plaque;
  Point3D tesPoint;
  Point3D point;
  std::string description;
  double dose = 0.0;

  static Loaded Now() {
    return {Module1::gPhysics,         Physics::Settings::Current(), Module1::gPlaque,
            Module1::gTesCalcPoint,    Module1::gCalcPoint,          Module1::gCalcPointDescription,
            Module1::gCalcPointTesDose};
  }
  void Restore() const {
    Module1::gPhysics = physics;
    settings.Apply();
    Module1::gPlaque = plaque;
    Module1::gTesCalcPoint = tesPoint;
    Module1::gCalcPoint = point;
    Module1::gCalcPointDescription = description;
    Module1::gCalcPointTesDose = dose;
  }
};

// The physics byte for byte (as its binary record), and everything else.
inline void ExpectSame(const Loaded& a, const Loaded& b, const std::string& what) {
  EXPECT_TRUE(RecordBytes(a.physics) == RecordBytes(b.physics)) << what;
  EXPECT_EQ(a.physics, b.physics) << what;
  EXPECT_EQ(a.settings, b.settings) << what;
  EXPECT_EQ(a.plaque, b.plaque) << what;
  EXPECT_EQ(std::memcmp(&a.tesPoint, &b.tesPoint, sizeof a.tesPoint), 0) << what;
  EXPECT_EQ(std::memcmp(&a.point, &b.point, sizeof a.point), 0) << what;
  EXPECT_EQ(a.description, b.description) << what;
  EXPECT_EQ(std::memcmp(&a.dose, &b.dose, sizeof a.dose), 0) << what;
}

// A case loaded before each test: the sample physics, the demo plan, a point the
// user moved.
class CaseOnRoad : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    Physics::Settings{1, 1, 12.5}.Apply();
    Module1::gPhysics = SamplePhysics();
    bool read = false;
    ASSERT_TRUE(Open(Kind::Export, DemoExportXml(), read).empty());
    ASSERT_TRUE(read);
    Module1::gCalcPoint = {4, 5, 6};
    loaded_ = Loaded::Now();
  }

  static const char* FileName(Kind kind) {
    return kind == Kind::Planning ? "Case.vphys6/Physics.xml"
           : kind == Kind::Own    ? "own.xml"
                                  : "case.vqa6";
  }

  // Opens `text` as a file of `kind` on the user's road: the messages shown.
  std::vector<std::string> Open(Kind kind, const std::string& text, bool& read) {
    const std::filesystem::path file = folder_ / FileName(kind);
    WriteBytes(file, text);
    RecordingFeedback feedback;
    read = kind == Kind::Export ? ReadExportFile(file) : ReadPhysicsXmlFile(file);
    return feedback.messages;
  }

  // What opening `text` as a file of `kind` gives over the loaded case.
  Loaded ReadOf(Kind kind, const std::string& text, const std::string& what) {
    loaded_.Restore();
    bool read = false;
    EXPECT_TRUE(Open(kind, text, read).empty()) << what;
    EXPECT_TRUE(read) << what;
    const Loaded result = Loaded::Now();
    loaded_.Restore();
    return result;
  }

  // Opens `text` over the loaded case, which it must refuse with `message` at
  // `line` and leave as it was.
  void ExpectRefused(Kind kind, const std::string& text, const std::string& message, size_t line,
                     const std::string& what) {
    loaded_.Restore();
    bool read = true;
    const std::vector<std::string> messages = Open(kind, text, read);
    EXPECT_FALSE(read) << what;
    EXPECT_EQ(messages, std::vector<std::string>{"\"" + std::string(FileName(kind)) +
                                                 "\" is not opened: " + message + ", line " +
                                                 std::to_string(line)})
        << what;
    ExpectSame(Loaded::Now(), loaded_, what);
  }

  // A damaged document of `kind` that must be refused with `message`.
  struct Refused {
    Kind kind;
    const char* what;
    Damaged damaged;
    std::string message;
  };
  void ExpectRefused(const Refused& k) {
    const std::string what = std::string(KindName(k.kind)) + ": " + k.what;
    SCOPED_TRACE(what);
    ExpectRefused(k.kind, k.damaged.text, k.message, k.damaged.line, what);
  }

  // A document of `kind` that must read as `intact`, the same file without what
  // the case adds.
  struct ReadsAsIntact {
    Kind kind;
    const char* what;
    std::string text;
    std::string intact;
  };
  void ExpectReadsAsIntact(const ReadsAsIntact& k) {
    const std::string what = std::string(KindName(k.kind)) + ": " + k.what;
    SCOPED_TRACE(what);
    ASSERT_NE(k.text, k.intact);
    ExpectSame(ReadOf(k.kind, k.text, what), ReadOf(k.kind, k.intact, what + ", intact"), what);
  }

  Loaded loaded_;
};

}  // namespace tesqa::testing
