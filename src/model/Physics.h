#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "model/CurveRecord.h"

namespace tesqa {
class BinaryReader;
class BinaryWriter;
}  // namespace tesqa

// One radionuclide source model with its TG-43 parameters and curves.
class Physics {
 public:
  std::string uniqueID;  // "????" when no physics is loaded
  std::string menuName;
  int64_t unitsMode = 0;  // 1 mCi, 2 U
  int64_t type = 0;       // only stored
  int64_t geometry = 0;
  double halfLife = 0.0;  // days
  double RBE = 0.0;       // only stored
  double length = 0.0;    // active length, mm
  double doseRateConstant = 0.0;
  double G190 = 0.0;  // computed G(1,90)
  double tissueFactor = 0.0;
  double activity2Sk = 0.0;  // U per mCi
  CurveRecord gr_line;
  CurveRecord gr_point;
  std::vector<CurveRecord> anisotropy;  // ascending radius
  int64_t numAnisoCurves = 0;
  double G190_0 = 0.0;  // G(1,90) as the physics file gives it
  bool useLineSrce = false;

  void Init();
  void Dispose();

  // Anisotropy curves that may be used: never more than the list holds.
  int64_t HeldAnisoCurves() const;

  // Bound on the anisotropy curve count read from a file.
  static constexpr int64_t kMaxAnisoCurves = 1000;
  // Bound on the points of all curves of one physics together (g(r) and F(r,theta)),
  // so that no accepted file can exhaust memory however its points are spread.
  static constexpr int64_t kMaxTotalPoints = 1000000;

  // The three module settings that the program's own physics files carry with
  // the record (Module1::gCalcMode, gTG43ListMode, gPassTolerance).
  struct Settings {
    int64_t calcMode = 0;
    int64_t tg43ListMode = 0;
    double passTolerance = 0.0;

    static Settings Current();
    void Apply() const;
    friend bool operator==(const Settings&, const Settings&) = default;
  };

  // Readers are all-or-nothing: they parse into a fresh record (and fresh
  // settings) and replace the receiver (and the globals) only when the whole
  // read succeeded. A failed read changes nothing and throws a tesqa::Error:
  // NilObjectError for a missing or empty curve child or "useLineSrce",
  // OutOfBoundsError for a point list shorter than its count, FormatError for a
  // count that is no count (negative, a fraction, a word), that lies beyond its
  // bound or that disagrees with the curves or points held, an empty item inside
  // a point list, a text that is not one number in its element's unit
  // (tesqa::ReadFileNumber), an Integer or a flag that is not a whole number
  // (tesqa::ReadWholeNumber), a number beyond its bound (BoundedFields.h), an anisotropy
  // curve that is promised but missing or holds no points, a curve beyond the
  // count that holds points, curves holding more than kMaxTotalPoints together,
  // an element the reader reads given twice under one parent (names compared
  // without regard to case) or an element inside a value; IOError for a binary
  // record that ends too early. A count missing or empty reads as 0; a curve
  // beyond the count that holds no points is read as no curve, whatever its
  // other children say. In the XML readers a value of only blanks (Blanks.h) is
  // an empty one: refused where an empty one is, 0 or "" elsewhere; so is a text
  // of only blanks in the binary record.

  // Either physics XML, by its root element: the planning product's
  // ("Tesphysics") or the program's own ("TesQA"), names compared without regard
  // to case. True when the receiver was replaced. A root of another name shows
  // the root-name message, followed by the file's name when one is given, and
  // gives false; a document without a root element gives false silently (its
  // loader has already reported the parse error).
  bool ReadXML(const pugi::xml_document& doc, std::string_view fileName = {});
  // The planning product's physics document: the receiver is reset, then filled.
  void ReadTesPhysics(const pugi::xml_document& doc);
  // The program's own physics document: the receiver is reset, then filled, and
  // the three settings globals are set from its header.
  void ReadTesQA(const pugi::xml_document& doc);
  // The program's own physics document of the receiver and the three settings.
  pugi::xml_document WriteXML() const;
  // WriteXML saved as UTF-8 with two-space indentation. An identifier or name
  // holding what no XML file may hold (a control character but tab, line feed
  // and carriage return; bytes that are no UTF-8) is a tesqa::FormatError, and
  // nothing is written: the reader would refuse the file.
  void SaveXML(std::ostream& out) const;

  // The binary physics record with the three settings. The version number is
  // the one the caller read in front of the record; it is not consulted.
  void WriteBinary(tesqa::BinaryWriter& out) const;
  void ReadBinary(tesqa::BinaryReader& in, int64_t version);
  // A whole .tesqa or preferences file: the Int64 version, then the record. A
  // version other than kBinaryFileVersion, or a negative count, is a FormatError:
  // no record the program wrote (a file of zeros among them). Bytes after the
  // record are ignored.
  static constexpr int64_t kBinaryFileVersion = 1;
  void WriteBinaryFile(std::ostream& out) const;
  void ReadBinaryFile(std::istream& in);

  friend bool operator==(const Physics&, const Physics&) = default;
};
