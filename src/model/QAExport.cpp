// Reader of the planning product's QA export: the plan, its seeds and the check
// point with the planning product's dose.

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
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
#include "model/XmlChildren.h"
#include "model/XmlHelpers.h"

namespace {

using Module1::ChildName;
using Module1::ChildNamesOf;
using Module1::Children;
using Module1::FindIntegerAtNodeName;
using Module1::FindStringAtNodeName;
using tesqa::fields::NamesOf;

// What the reader reads under each element of the export, in the order the
// planning product writes it.
constexpr auto kRootNames = ChildNamesOf("properties");
constexpr auto kPropertiesNames = Module1::NumberedChildNamesOf("seed.", "header", "QACheckPoint");
constexpr auto kHeaderNames = NamesOf(tesqa::fields::kExportHeader, "patientName", "inDate",
                                      "outDate", "plaqueModel", "numSeedSlots");
constexpr auto kCheckPointNames = NamesOf(tesqa::fields::kExportCheckPoint, "qaDescription");
constexpr auto kSeedNames =
    NamesOf(tesqa::fields::kExportSeed, "slotNum", "srceID", "srceModel", "srceCalibDate");

// The export's "properties" element, or a null node when there is none.
pugi::xml_node Properties(const pugi::xml_document& doc) {
  const pugi::xml_node root = Module1::RootElement(doc);
  if (!root) return {};
  return Children<kRootNames>(root)["properties"];
}

// The date in element `name` of `parent`, or nothing when it is empty. A date
// outside the years any plan can have is refused as one that does not parse.
template <const auto& kNames>
std::optional<tesqa::DateTime> ReadDate(const Children<kNames>& parent,
                                        std::type_identity_t<ChildName<kNames>> name,
                                        std::string_view owner) {
  const std::string text = FindStringAtNodeName(parent, name);
  if (text.empty()) return std::nullopt;
  std::string fault = " is not a date (use YYYY-MM-DD HH:MM)";
  if (const auto parsed = tesqa::DateTime::Parse(text)) {
    const int year = parsed->Local().year;
    if (year >= tesqa::bounds::kFirstYear && year <= tesqa::bounds::kLastYear) return *parsed;
    fault = " is out of range (years " + std::to_string(tesqa::bounds::kFirstYear) + " to " +
            std::to_string(tesqa::bounds::kLastYear) + ")";
  }
  throw Module1::AtNode(
      tesqa::FormatError("\"" + std::string(name.Text()) + "\" of " + std::string(owner) + ": " +
                         "\"" + Module1::ShownNumberText(text) + "\"" + fault),
      parent[name]);
}

std::string SeedName(int64_t number) {
  return "seed." + tesqa::FormatInteger(number);
}

// A seed from its element `e` (may be null: the Init values). A seed that names
// a source needs its calibration strength (read as 0 it would turn into an
// empty slot), and one that holds a source its calibration date (read as
// calibrated in year 1, the source would decay to nothing): either way it would
// silently leave the check.
Seed ReadSeed(pugi::xml_node e, int64_t number) {
  Seed seed;
  seed.Init();
  if (!e) return seed;
  const Children<kSeedNames> children(e);
  tesqa::fields::ReadXmlFields<tesqa::fields::kExportSeed>(children, seed);
  seed.r0 = seed.r;
  seed.slot = FindIntegerAtNodeName(children, "slotNum");
  seed.dose0 = seed.srceDose;
  seed.srceID = FindStringAtNodeName(children, "srceID");
  seed.srceModel = FindStringAtNodeName(children, "srceModel");
  if (seed.NamesSource() && FindStringAtNodeName(children, "calibStrength").empty()) {
    throw Module1::AtNode(tesqa::FormatError(SeedName(number) + " names source \"" +
                                             Module1::ShownFileText(seed.SourceName()) +
                                             "\" but no calibration strength"),
                          e);
  }
  if (const auto date = ReadDate(children, "srceCalibDate", SeedName(number))) {
    seed.calibDate = *date;
  } else if (seed.HoldsSource()) {
    throw Module1::AtNode(
        tesqa::FormatError(
            SeedName(number) + " names source \"" + Module1::ShownFileText(seed.SourceName()) +
            "\" with " + tesqa::FormatShortest(seed.calibStrength) + " U but no calibration date"),
        e);
  }
  seed.dkdStrength0 = seed.dkdStrength;
  seed.t0 = seed.t;
  return seed;
}

// The check point as the export gives it, or as New leaves it.
using CheckPoint = tesqa::fields::ExportCheckPoint;

CheckPoint ReadCheckPoint(pugi::xml_node qa) {
  CheckPoint read;
  if (!qa) return read;
  const Children<kCheckPointNames> children(qa);
  tesqa::fields::ReadXmlFields<tesqa::fields::kExportCheckPoint>(children, read);
  read.description = FindStringAtNodeName(children, "qaDescription");
  return read;
}

}  // namespace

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
  const Children<kPropertiesNames> children(properties);
  if (const pugi::xml_node element = children["header"]) {
    const Children<kHeaderNames> header(element);
    plan.patientName = FindStringAtNodeName(header, "patientName");
    plan.inDate = ReadDate(header, "inDate", "the header").value_or(plan.inDate);
    plan.outDate = ReadDate(header, "outDate", "the header").value_or(plan.outDate);
    tesqa::fields::ReadXmlFields<tesqa::fields::kExportHeader>(header, plan);
    plan.model = FindStringAtNodeName(header, "plaqueModel");
    if (!plan.model.empty()) plan.isCOMS = tesqa::ContainsIgnoreCase(plan.model, "COMS");
    const int64_t count = FindIntegerAtNodeName(header, "numSeedSlots");
    if (count > kMaxSlots) {
      throw Module1::AtNode(
          tesqa::FormatError(
              "\"numSeedSlots\" of the header: \"" +
              Module1::ShownNumberText(FindStringAtNodeName(header, "numSeedSlots")) +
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
