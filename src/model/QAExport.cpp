// Reader of the planning product's QA export: the plan, its seeds and the check
// point with the planning product's dose.

#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "model/BoundedFields.h"
#include "model/Errors.h"
#include "model/Freeing.h"
#include "model/Module1.h"
#include "model/NumberBounds.h"
#include "model/NumberText.h"
#include "model/PlaqueRecords.h"
#include "model/TextCompare.h"
#include "model/XmlHelpers.h"

namespace {

using Module1::ChildNames;
using Module1::Children;

// What the reader reads under each element of the export, in the order the
// planning product writes it.
const ChildNames& RootNames() {
  static const ChildNames names{"properties"};
  return names;
}
const ChildNames& PropertiesNames() {
  static const ChildNames names({"header", "QACheckPoint"}, "seed.");
  return names;
}
const ChildNames& HeaderNames() {
  static const ChildNames names(
      tesqa::fields::NamesOf(tesqa::fields::kExportHeader,
                             {"patientName", "inDate", "outDate", "plaqueModel", "numSeedSlots"}));
  return names;
}
const ChildNames& CheckPointNames() {
  static const ChildNames names(
      tesqa::fields::NamesOf(tesqa::fields::kExportCheckPoint, {"qaDescription"}));
  return names;
}
const ChildNames& SeedNames() {
  static const ChildNames names(tesqa::fields::NamesOf(
      tesqa::fields::kExportSeed, {"slotNum", "srceID", "srceModel", "srceCalibDate"}));
  return names;
}

// The export's "properties" element, or a null node when there is none.
pugi::xml_node Properties(const pugi::xml_document& doc) {
  const pugi::xml_node root = Module1::RootElement(doc);
  if (!root) return {};
  return Children(root, RootNames())["properties"];
}

// The date in element `name` of `parent`; an empty, blank or missing one keeps
// `kept`. A date outside the years any plan can have is refused as one that does
// not parse.
tesqa::DateTime ReadDate(const Children& parent, std::string_view name, std::string_view owner,
                         const tesqa::DateTime& kept) {
  const std::string text = Module1::FindStringAtNodeName(parent, name);
  if (tesqa::IsBlank(text)) return kept;
  std::string fault = " is not a date (use YYYY-MM-DD HH:MM)";
  if (const auto parsed = tesqa::DateTime::Parse(text)) {
    const int year = parsed->Local().year;
    if (year >= tesqa::bounds::kFirstYear && year <= tesqa::bounds::kLastYear) return *parsed;
    fault = " is out of range (years " + std::to_string(tesqa::bounds::kFirstYear) + " to " +
            std::to_string(tesqa::bounds::kLastYear) + ")";
  }
  throw Module1::AtNode(
      tesqa::FormatError("\"" + std::string(name) + "\" of " + std::string(owner) + ": " + "\"" +
                         Module1::ShownFileText(text) + "\"" + fault),
      parent[name]);
}

std::string SeedName(int64_t number) {
  return "seed." + tesqa::FormatInteger(number);
}

// A seed from its element `e` (may be null: the Init values).
Seed ReadSeed(pugi::xml_node e, int64_t number) {
  Seed seed;
  seed.Init();
  if (!e) return seed;
  using Module1::FindStringAtNodeName;
  using Module1::FindValueAtNodeName;
  const Children children(e, SeedNames());
  tesqa::fields::ReadXmlFields(children, tesqa::fields::kExportSeed, seed);
  seed.r0 = seed.r;
  seed.slot = tesqa::ToInteger(FindValueAtNodeName(children, "slotNum"));
  seed.dose0 = seed.srceDose;
  seed.srceID = FindStringAtNodeName(children, "srceID");
  seed.srceModel = FindStringAtNodeName(children, "srceModel");
  seed.calibDate = ReadDate(children, "srceCalibDate", SeedName(number), seed.calibDate);
  seed.dkdStrength0 = seed.dkdStrength;
  seed.t0 = seed.t;
  return seed;
}

// The check point as the export gives it, or as New leaves it.
using CheckPoint = tesqa::fields::ExportCheckPoint;

CheckPoint ReadCheckPoint(pugi::xml_node qa) {
  CheckPoint read;
  if (!qa) return read;
  const Children children(qa, CheckPointNames());
  tesqa::fields::ReadXmlFields(children, tesqa::fields::kExportCheckPoint, read);
  read.description = Module1::FindStringAtNodeName(children, "qaDescription");
  return read;
}

}  // namespace

void Seed::Read(const pugi::xml_document& doc, int64_t number) {
  const pugi::xml_node properties = Properties(doc);
  const pugi::xml_node e = properties
                               ? Children(properties, PropertiesNames()).Numbered(number, 1).front()
                               : pugi::xml_node();
  *this = ReadSeed(e, number);
}

void Plaque::Read(const pugi::xml_document& doc) {
  Plaque plan;
  plan.Init();
  const pugi::xml_node properties = Properties(doc);
  if (!properties) {
    // Another document under the export's name: reading it would wipe the case.
    const pugi::xml_node root = Module1::RootElement(doc);
    throw Module1::AtNode(
        tesqa::FormatError(root ? "the root element <" + Module1::ShownFileText(root.name()) +
                                      "> holds no \"properties\": this is no QA export"
                                : std::string("the document is empty: this is no QA export")),
        root);
  }
  // One pass over the children finds the header, the check point and every seed.
  const Children children(properties, PropertiesNames());
  if (const pugi::xml_node element = children["header"]) {
    const Children header(element, HeaderNames());
    plan.patientName = Module1::FindStringAtNodeName(header, "patientName");
    plan.inDate = ReadDate(header, "inDate", "the header", plan.inDate);
    plan.outDate = ReadDate(header, "outDate", "the header", plan.outDate);
    tesqa::fields::ReadXmlFields(header, tesqa::fields::kExportHeader, plan);
    plan.model = Module1::FindStringAtNodeName(header, "plaqueModel");
    if (!plan.model.empty()) plan.isCOMS = tesqa::ContainsIgnoreCase(plan.model, "COMS");
    const int64_t count = tesqa::ToInteger(Module1::FindValueAtNodeName(header, "numSeedSlots"));
    if (count > kMaxSlots) {
      throw Module1::AtNode(
          tesqa::FormatError(
              "\"numSeedSlots\" of the header: \"" +
              Module1::ShownFileText(Module1::FindStringAtNodeName(header, "numSeedSlots")) +
              "\" is more than the " + tesqa::FormatInteger(kMaxSlots) +
              " seed slots a plaque may hold"),
          header["numSeedSlots"]);
    }
    // A count of 0 or less holds no seeds, and says so.
    plan.numSlots = count > 0 ? count : 0;
  }
  CheckPoint checkPoint = ReadCheckPoint(children["QACheckPoint"]);

  // The view extent: the farthest seed centre from the x axis, at least 5 mm.
  double extent = 5.0;
  const std::vector<pugi::xml_node> elements = children.Numbered(1, plan.numSlots);
  plan.slots.resize(static_cast<size_t>(plan.numSlots));
  for (int64_t i = 0; i < plan.numSlots; ++i) {
    Seed& seed = plan.slots[static_cast<size_t>(i)];
    seed = ReadSeed(elements[static_cast<size_t>(i)], i + 1);
    const double d = std::sqrt(seed.center.y * seed.center.y + seed.center.z * seed.center.z);
    if (d > extent) extent = d;
  }
  plan.range = 2.0 * extent;

  // Everything read: replace the plan and the check point together.
  tesqa::ReplaceAndFree(*this, std::move(plan));
  Module1::gTesCalcPoint = checkPoint.point;
  Module1::gCalcPoint.copy(Module1::gTesCalcPoint);
  tesqa::ReplaceAndFree(Module1::gCalcPointDescription, std::move(checkPoint.description));
  Module1::gCalcPointTesDose = checkPoint.tesDose;
}
