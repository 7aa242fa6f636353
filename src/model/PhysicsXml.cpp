#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/Blanks.h"
#include "model/BoundedFields.h"
#include "model/CurveRecord.h"
#include "model/Errors.h"
#include "model/Feedback.h"
#include "model/Freeing.h"
#include "model/NumberBounds.h"
#include "model/NumberText.h"
#include "model/Physics.h"
#include "model/TextCompare.h"
#include "model/XmlChildren.h"
#include "model/XmlDocument.h"
#include "model/XmlHelpers.h"

namespace {

using Module1::AddXMLNodeTo;
using Module1::ChildName;
using Module1::ChildNamesOf;
using Module1::Children;
using Module1::FindIntegerAtNodeName;
using Module1::FindStringAtNodeName;
using Module1::NumberedChildNamesOf;
using tesqa::fields::NamesOf;

// Shortest round-trip text. The physics never holds an infinity (every field
// and reader refuses one); were it to, it is written as an overflowing number.
std::string DoubleText(double value) {
  if (std::isinf(value)) return value > 0 ? "1e999" : "-1e999";
  return tesqa::FormatShortest(value);
}

std::string CurveElementName(int64_t index) {
  return "curveRecord." + std::to_string(index);
}

// What the readers read under each element, in the order the files give it.
constexpr auto kCurveNames = NamesOf(tesqa::fields::kCurveCoefficients, "numCPts", "mode", "range",
                                     "numPoints", "smooth", "valid", "enable", "dataPts");
// Of a curve beyond the count, only whether it holds points.
constexpr auto kPlaceholderNames = ChildNamesOf("numPoints", "dataPts");
constexpr auto kRootNames = ChildNamesOf("hdr", "lineAttenData", "pointAttenData", "anisoData");
constexpr auto kSectionNames = ChildNamesOf("curveRecord.0");
constexpr auto kTesHeaderNames =
    NamesOf(tesqa::fields::kTesPhysicsHeader, "uniqueID", "menuName", "type", "mode", "geometry");
constexpr auto kOwnHeaderNames =
    NamesOf(tesqa::fields::kOwnPhysicsHeader, "numAnisoCurves", "type", "mode", "geometry",
            "calcMode", "physicsListMode", "useLineSrce", "uniqueID", "menuName");
// The planning product's files count the curves beside them; the program's own
// count them in "hdr".
constexpr auto kTesAnisotropyNames = NumberedChildNamesOf("curveRecord.", "numAnisoCurves");
constexpr auto kOwnAnisotropyNames = NumberedChildNamesOf("curveRecord.");

// The count in `text`, the value of `element`, which `what` names. A count that is
// negative, not a whole number or beyond `bound` is refused: read as a number it
// would silently drop curves or points.
int64_t CountOf(const std::string& text, const std::string& what, pugi::xml_node element,
                int64_t bound) {
  const std::optional<int64_t> count = tesqa::ReadCount(text);
  if (!count) {
    throw Module1::AtNode(tesqa::FormatError(what + ": \"" + Module1::ShownNumberText(text) +
                                             "\" is not a count (a whole number, 0 or more)"),
                          element);
  }
  Module1::ReadAt(element, [&] { tesqa::CheckReadCount(*count, bound, what); });
  return *count;
}

// As CountOf, for an element (may be null) whose count is optional: 0 when empty.
int64_t CountIn(pugi::xml_node element, const std::string& what, int64_t bound) {
  const std::optional<std::string> text = Module1::ValueOf(element, [&] { return what; });
  return text ? CountOf(*text, what, element, bound) : 0;
}

// Walks the items of a point list ("x0,y0,x1,y1,...") one by one, so that a
// long list never costs more than its own text. A separator after the last item
// ends the list; an empty item anywhere else is refused: read as 0 it would put
// a point at 0 and shift every value after it.
class PointListItems {
 public:
  PointListItems(std::string_view text, const std::string& where) : rest_(text), where_(where) {}
  bool Next(std::string_view& item) {
    if (done_) return false;
    const size_t comma = rest_.find(',');
    item = rest_.substr(0, comma);
    if (comma == std::string_view::npos) {
      done_ = true;
      if (tesqa::IsBlank(item)) return false;  // nothing, or a trailing separator
    } else {
      rest_.remove_prefix(comma + 1);
      if (tesqa::IsBlank(item)) {
        throw tesqa::FormatError("item " + std::to_string(taken_ + 1) + " of \"dataPts\" in " +
                                 where_ + " is empty");
      }
    }
    ++taken_;
    return true;
  }

 private:
  std::string_view rest_;
  const std::string& where_;
  bool done_ = false;
  int64_t taken_ = 0;
};

int64_t CountItems(std::string_view text, const std::string& where) {
  PointListItems items(text, where);
  int64_t count = 0;
  for (std::string_view item; items.Next(item);) ++count;
  return count;
}

// The list must hold exactly the points its count promises: a list that holds
// more, or fewer, belongs to another count.
[[noreturn]] void ThrowCountMismatch(const CurveRecord& curve, std::string_view list,
                                     const std::string& where, bool fewer) {
  const int64_t held = CountItems(list, where);
  const std::string message = "the point list \"dataPts\" in " + where + " holds " +
                              std::to_string(held) + (held == 1 ? " value" : " values") +
                              ", but \"numPoints\" " + std::to_string(curve.numPoints) +
                              " asks for " + std::to_string(2 * curve.numPoints);
  if (fewer) throw tesqa::OutOfBoundsError(message);
  throw tesqa::FormatError(message);
}

void FillPoints(CurveRecord& curve, std::string_view list, const std::string& where,
                tesqa::PointBudget& budget) {
  if (curve.numPoints > 0) {
    budget.Take(curve.numPoints,
                "\"numPoints\" " + std::to_string(curve.numPoints) + " in " + where);
  }
  PointListItems items(list, where);
  for (int64_t k = 0; k < curve.numPoints; ++k) {
    std::string_view x;
    std::string_view y;
    if (!items.Next(x) || !items.Next(y)) ThrowCountMismatch(curve, list, where, true);
    Point2D p;
    p.Init();
    auto item = [&](int64_t n) {
      return "item " + std::to_string(n) + " of \"dataPts\" in " + where;
    };
    p.x = Module1::BoundedNumberOf(
        x, [&] { return item(2 * k + 1); }, {}, tesqa::fields::kCurvePoint, tesqa::Unit::None);
    p.y = Module1::BoundedNumberOf(
        y, [&] { return item(2 * k + 2); }, {}, tesqa::fields::kCurvePoint, tesqa::Unit::None);
    curve.dataPts.push_back(p);
  }
  if (std::string_view extra; items.Next(extra)) ThrowCountMismatch(curve, list, where, false);
}

void ReadCurveElement(CurveRecord& curve, pugi::xml_node parent, pugi::xml_node element,
                      tesqa::PointBudget& budget);

std::string CurveElementText(int64_t index) {
  return "\"" + CurveElementName(index) + "\"";
}

// A curve element as messages name it: its section and its own name.
std::string CurveWhere(pugi::xml_node parent, pugi::xml_node element) {
  return "\"" + std::string(parent.name()) + "/" + std::string(element.name()) + "\"";
}

// The count that "anisoData" is read against, and the element that gives it.
struct CurveCount {
  int64_t count = 0;
  pugi::xml_node element;  // null when the file has none
  bool empty = true;       // no count given: the element missing, without text or blank
  bool noHeader = false;   // the program's own document without the "hdr" that holds it
};

// What the file says of the count, as the file says it, ahead of " but ...".
std::string PromisedText(const CurveCount& promised) {
  if (promised.noHeader) return "\"numAnisoCurves\" is missing (there is no \"hdr\") but ";
  if (!promised.element) return "\"numAnisoCurves\" is missing but ";
  if (promised.empty) return "\"numAnisoCurves\" is empty but ";
  return "\"numAnisoCurves\" is " + std::to_string(promised.count) + " but ";
}

// A curve beyond the count may stand in the file as an empty placeholder, no
// points counted and none listed: it changes no dose. One that holds points
// contradicts the count. Its other children are not read: whatever they say,
// even twice, changes nothing.
bool HoldsPoints(pugi::xml_node parent, pugi::xml_node curve) {
  const Children<kPlaceholderNames> children(curve, CurveWhere(parent, curve));
  const std::string& where = children.Where();
  if (CountIn(children["numPoints"], "\"numPoints\" in " + where, CurveRecord::kMaxPoints) > 0) {
    return true;
  }
  return Module1::ValueOf(children["dataPts"], [&] { return "\"dataPts\" in " + where; })
      .has_value();
}

// The anisotropy curves under "anisoData", exactly as many as promised, found in
// one pass over its children. Every one promised must be there and hold points
// (an empty curve would enter the F(r,theta) lookup as radius 0, F 0), and none
// beyond may hold points. The first curve missing is named before a curve beyond
// the count: a curve numbered past a gap is no curve too many.
template <const auto& kNames>
void ReadAnisotropy(Physics& physics, const CurveCount& promised, const Children<kNames>& children,
                    tesqa::PointBudget& budget) {
  const pugi::xml_node anisoData = children.Parent();
  const int64_t count = promised.count;
  const std::vector<pugi::xml_node> elements = children.Numbered(0, count);
  for (size_t k = 0; k < elements.size(); ++k) {
    if (!elements[k]) {
      throw Module1::AtNode(
          tesqa::FormatError(PromisedText(promised) + CurveElementText(static_cast<int64_t>(k)) +
                             " is missing"),
          anisoData);
    }
  }
  for (const pugi::xml_node extra : children.NumberedFrom(count)) {
    if (!HoldsPoints(anisoData, extra)) continue;
    throw Module1::AtNode(tesqa::FormatError(PromisedText(promised) + "\"anisoData\" holds " +
                                             (promised.empty ? "curves" : "more curves") + ": \"" +
                                             Module1::ShownFileText(extra.name()) + "\""),
                          promised.element ? promised.element : extra);
  }
  for (size_t k = 0; k < elements.size(); ++k) {
    const pugi::xml_node element = elements[k];
    CurveRecord curve;
    curve.Init();
    ReadCurveElement(curve, anisoData, element, budget);
    if (curve.HeldPoints() < 1) {
      throw Module1::AtNode(
          tesqa::FormatError("the anisotropy curve " + CurveElementText(static_cast<int64_t>(k)) +
                             " holds no points"),
          element);
    }
    curve.useCoeff = false;  // the anisotropy lookup never evaluates a polynomial
    physics.anisotropy.push_back(std::move(curve));
  }
  physics.numAnisoCurves = count;
}

// The count in element `element` (may be null) of the curves under "anisoData".
CurveCount AnisoCount(pugi::xml_node element) {
  CurveCount promised;
  promised.element = element;
  promised.count = CountIn(element, "\"numAnisoCurves\"", Physics::kMaxAnisoCurves);
  promised.empty = !Module1::ValueOf(element, [] { return "\"numAnisoCurves\""; });
  return promised;
}

void ReadCurveSection(CurveRecord& curve, pugi::xml_node section, tesqa::PointBudget& budget) {
  if (!section) return;
  if (const pugi::xml_node element = Children<kSectionNames>(section)["curveRecord.0"]) {
    ReadCurveElement(curve, section, element, budget);
  }
}

void FillFromTesPhysics(tesqa::fields::PhysicsFile& file, pugi::xml_node root) {
  Physics& physics = file.physics;
  const Children<kRootNames> children(root);
  if (const pugi::xml_node element = children["hdr"]) {
    const Children<kTesHeaderNames> hdr(element);
    physics.uniqueID = FindStringAtNodeName(hdr, "uniqueID");
    physics.menuName = FindStringAtNodeName(hdr, "menuName");
    physics.type = FindIntegerAtNodeName(hdr, "type");
    physics.unitsMode = FindIntegerAtNodeName(hdr, "mode");
    physics.geometry = FindIntegerAtNodeName(hdr, "geometry");
    physics.useLineSrce = physics.geometry != 0;
    tesqa::fields::ReadXmlFields<tesqa::fields::kTesPhysicsHeader>(hdr, file);
  }
  tesqa::PointBudget budget(Physics::kMaxTotalPoints);
  ReadCurveSection(physics.gr_line, children["lineAttenData"], budget);
  ReadCurveSection(physics.gr_point, children["pointAttenData"], budget);
  if (const pugi::xml_node element = children["anisoData"]) {
    const Children<kTesAnisotropyNames> anisoData(element);
    ReadAnisotropy(physics, AnisoCount(anisoData["numAnisoCurves"]), anisoData, budget);
  }
}

void FillFromTesQA(tesqa::fields::PhysicsFile& file, pugi::xml_node root) {
  Physics& physics = file.physics;
  Physics::Settings& settings = file.settings;
  CurveCount promised;
  promised.noHeader = true;
  const Children<kRootNames> children(root);
  if (const pugi::xml_node element = children["hdr"]) {
    const Children<kOwnHeaderNames> hdr(element);
    promised = AnisoCount(hdr["numAnisoCurves"]);
    physics.type = FindIntegerAtNodeName(hdr, "type");
    physics.unitsMode = FindIntegerAtNodeName(hdr, "mode");
    physics.geometry = FindIntegerAtNodeName(hdr, "geometry");
    settings.calcMode = FindIntegerAtNodeName(hdr, "calcMode");
    settings.tg43ListMode = FindIntegerAtNodeName(hdr, "physicsListMode");
    tesqa::fields::ReadXmlFields<tesqa::fields::kOwnPhysicsHeader>(hdr, file);
    Module1::ReadAt(element, [&] {
      const std::string text = Module1::RequiredText(hdr, "useLineSrce");
      physics.useLineSrce =
          Module1::WholeNumberAt(text, "\"useLineSrce\" in \"hdr\"", hdr["useLineSrce"]) != 0;
    });
    physics.uniqueID = FindStringAtNodeName(hdr, "uniqueID");
    physics.menuName = FindStringAtNodeName(hdr, "menuName");
  }
  tesqa::PointBudget budget(Physics::kMaxTotalPoints);
  ReadCurveSection(physics.gr_line, children["lineAttenData"], budget);
  ReadCurveSection(physics.gr_point, children["pointAttenData"], budget);
  if (const pugi::xml_node anisoData = children["anisoData"]) {
    ReadAnisotropy(physics, promised, Children<kOwnAnisotropyNames>(anisoData), budget);
  } else if (promised.count > 0) {
    throw Module1::AtNode(tesqa::FormatError(PromisedText(promised) + "\"anisoData\" is missing"),
                          root);
  }
}

Physics FreshPhysics() {
  Physics physics;
  physics.Init();
  return physics;
}

}  // namespace

namespace {

void ReadCurveElement(CurveRecord& curve, pugi::xml_node parent, pugi::xml_node element,
                      tesqa::PointBudget& budget) {
  using Name = Children<kCurveNames>::Name;
  const Children<kCurveNames> children(element, CurveWhere(parent, element));
  const std::string& where = children.Where();
  auto what = [&](Name name) { return "\"" + std::string(name.Text()) + "\" in " + where; };
  // Every child but the list must hold a value.
  auto integer = [&](Name name) {
    return Module1::WholeNumberOf(
        Module1::RequiredText(children, name), [&] { return what(name); }, children[name]);
  };
  auto boolean = [&](Name name) { return integer(name) != 0; };

  CurveRecord fresh = curve;
  fresh.numCPts = integer("numCPts");
  tesqa::fields::ForEachField<tesqa::fields::kCurveCoefficients, kCurveNames>(
      [&](Name name, const auto& field) {
        field.at(fresh) = Module1::BoundedNumberOf(
            Module1::RequiredText(children, name), [&] { return what(name); }, children[name],
            field.bound, field.unit);
      });
  fresh.useCoeff = boolean("mode");
  fresh.range = integer("range");
  fresh.numPoints = CountOf(Module1::RequiredText(children, "numPoints"), what("numPoints"),
                            children["numPoints"], CurveRecord::kMaxPoints);
  fresh.smooth = boolean("smooth");
  fresh.valid = boolean("valid");
  fresh.enable = boolean("enable");
  // Without points the list may be left out; when it is there it must be empty.
  const pugi::xml_node list = children["dataPts"];
  const std::optional<std::string> points =
      fresh.numPoints > 0 ? Module1::RequiredText(children, "dataPts")
                          : Module1::ValueOf(list, [&] { return what("dataPts"); });
  if (points) Module1::ReadAt(list, [&] { FillPoints(fresh, *points, where, budget); });
  curve = std::move(fresh);
}

}  // namespace

void CurveRecord::WriteXML(pugi::xml_document* doc, pugi::xml_node node) const {
  if (doc == nullptr || !node) return;
  const int64_t held = HeldPoints();
  AddXMLNodeTo(doc, node, "numPoints", tesqa::FormatInteger(held));
  AddXMLNodeTo(doc, node, "numCPts", tesqa::FormatInteger(numCPts));
  AddXMLNodeTo(doc, node, "range", tesqa::FormatInteger(range));
  AddXMLNodeTo(doc, node, "a0", DoubleText(a0));
  AddXMLNodeTo(doc, node, "a1", DoubleText(a1));
  AddXMLNodeTo(doc, node, "a2", DoubleText(a2));
  AddXMLNodeTo(doc, node, "a3", DoubleText(a3));
  AddXMLNodeTo(doc, node, "a4", DoubleText(a4));
  AddXMLNodeTo(doc, node, "a5", DoubleText(a5));
  AddXMLNodeTo(doc, node, "enable", tesqa::FormatInteger(Module1::BooleanToInteger(enable)));
  AddXMLNodeTo(doc, node, "smooth", tesqa::FormatInteger(Module1::BooleanToInteger(smooth)));
  AddXMLNodeTo(doc, node, "valid", tesqa::FormatInteger(Module1::BooleanToInteger(valid)));
  AddXMLNodeTo(doc, node, "mode", tesqa::FormatInteger(Module1::BooleanToInteger(useCoeff)));
  std::string list;
  for (int64_t k = 0; k < held; ++k) {
    const Point2D& p = dataPts[static_cast<size_t>(k)];
    if (k > 0) list += ',';
    list += DoubleText(p.x);
    list += ',';
    list += DoubleText(p.y);
  }
  AddXMLNodeTo(doc, node, "dataPts", list);
}

bool Physics::ReadXML(const pugi::xml_document& doc, std::string_view fileName) {
  const pugi::xml_node root = Module1::RootElement(doc);
  if (!root) return false;
  if (tesqa::EqualsIgnoreCase(root.name(), "Tesphysics")) {
    ReadTesPhysics(doc);
    return true;
  }
  if (tesqa::EqualsIgnoreCase(root.name(), "TesQA")) {
    ReadTesQA(doc);
    return true;
  }
  std::string message = "The name of the root node was not  <TesPhysics> or <TesQA> .";
  if (!fileName.empty()) message += " (\"" + std::string(fileName) + "\")";
  tesqa::ShowMessage(message);
  return false;
}

void Physics::ReadTesPhysics(const pugi::xml_document& doc) {
  const pugi::xml_node root = Module1::RootElement(doc);
  tesqa::fields::PhysicsFile fresh{FreshPhysics(), Settings::Current()};
  if (root) FillFromTesPhysics(fresh, root);
  tesqa::ReplaceAndFree(*this, std::move(fresh.physics));
}

void Physics::ReadTesQA(const pugi::xml_document& doc) {
  const pugi::xml_node root = Module1::RootElement(doc);
  tesqa::fields::PhysicsFile fresh{FreshPhysics(), Settings::Current()};
  if (root) FillFromTesQA(fresh, root);
  tesqa::ReplaceAndFree(*this, std::move(fresh.physics));
  fresh.settings.Apply();
}

pugi::xml_document Physics::WriteXML() const {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("TesQA");
  root.append_child(pugi::node_comment).set_value("I am a TesQA physics file.");
  pugi::xml_node hdr = root.append_child("hdr");
  const int64_t curves = HeldAnisoCurves();
  auto integer = [&](const char* name, int64_t value) {
    AddXMLNodeTo(&doc, hdr, name, tesqa::FormatInteger(value));
  };
  auto number = [&](const char* name, double value) {
    AddXMLNodeTo(&doc, hdr, name, DoubleText(value));
  };
  integer("numAnisoCurves", curves);
  integer("type", type);
  integer("mode", unitsMode);
  integer("geometry", geometry);
  const Settings settings = Settings::Current();
  integer("calcMode", settings.calcMode);
  integer("physicsListMode", settings.tg43ListMode);
  number("halfLife", halfLife);
  number("length", length);
  number("doseRateConstant", doseRateConstant);
  number("tissueFactor", tissueFactor);
  number("G190", G190_0);
  number("activity2Sk", activity2Sk);
  number("RBE", RBE);
  number("passTolerance", settings.passTolerance);
  integer("useLineSrce", Module1::BooleanToInteger(useLineSrce));
  AddXMLNodeTo(&doc, hdr, "uniqueID", uniqueID);
  AddXMLNodeTo(&doc, hdr, "menuName", menuName);

  gr_line.WriteXML(&doc, root.append_child("lineAttenData").append_child("curveRecord.0"));
  gr_point.WriteXML(&doc, root.append_child("pointAttenData").append_child("curveRecord.0"));
  pugi::xml_node anisoData = root.append_child("anisoData");
  for (int64_t i = 0; i < curves; ++i) {
    anisotropy[static_cast<size_t>(i)].WriteXML(
        &doc, anisoData.append_child(CurveElementName(i).c_str()));
  }
  return doc;
}

namespace {

// Writes a carriage return as a character reference: written as it is, the
// reader would take it for a line end and give back a line feed. Every one in
// the document is a text's: the writer's own line ends are line feeds.
class CarriageReturnsKept final : public pugi::xml_writer {
 public:
  explicit CarriageReturnsKept(std::ostream& out) : out_(out) {}
  void write(const void* data, size_t size) override {
    std::string_view rest(static_cast<const char*>(data), size);
    for (size_t cr = rest.find('\r'); cr != std::string_view::npos; cr = rest.find('\r')) {
      out_.write(rest.data(), static_cast<std::streamsize>(cr));
      out_ << "&#13;";
      rest.remove_prefix(cr + 1);
    }
    out_.write(rest.data(), static_cast<std::streamsize>(rest.size()));
  }

 private:
  std::ostream& out_;
};

}  // namespace

void Physics::SaveXML(std::ostream& out) const {
  // A file of its own that the program would refuse is never written.
  const std::pair<const std::string*, const char*> texts[] = {{&uniqueID, "identifier"},
                                                              {&menuName, "name"}};
  for (const auto& [text, what] : texts) {
    if (Module1::IsXmlText(*text)) continue;
    throw tesqa::FormatError("the physics " + std::string(what) + " \"" +
                             Module1::ShownFileText(*text) +
                             "\" holds a character no XML file may hold; it is not saved as XML "
                             "(the binary physics file keeps it)");
  }
  CarriageReturnsKept writer(out);
  WriteXML().save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
}
