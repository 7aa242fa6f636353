/*
 * Tests the FileTypes registry: the joined list of type names, the shared type objects that
 * Initialize sets up and their fields, and how NameOf and IsOfType map a path's extension to a
 * type name without regard to case.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/FileTypes.h"

TEST(FileTypes, AllListsTheFourNamesInCreationOrder) {
  // The names are joined by ";" in creation order, each as its Name field holds it, so "vqa6"
  // comes without a leading dot.
  EXPECT_EQ(FileTypes::All(), "vqa6;.vphys6;.tesqa;.xml");
}

TEST(FileTypes, SharedObjectsAfterInitialize) {
  FileTypes::Initialize();
  const FileType* vqa6 = FileTypes::vqa6();
  ASSERT_NE(vqa6, nullptr);
  ASSERT_NE(FileTypes::vphys6(), nullptr);
  ASSERT_NE(FileTypes::tesqa(), nullptr);
  ASSERT_NE(FileTypes::xml(), nullptr);
  EXPECT_EQ(vqa6->Name, "vqa6");
  EXPECT_EQ(vqa6->Extensions, ".vqa6");
  EXPECT_EQ(vqa6->MacType, "XML");
  EXPECT_FALSE(vqa6->Imported);
  EXPECT_EQ(FileTypes::vphys6()->Name, ".vphys6");
  EXPECT_EQ(FileTypes::tesqa()->Name, ".tesqa");
  EXPECT_EQ(FileTypes::xml()->MimeType, "text/xml");
  EXPECT_TRUE(FileTypes::xml()->Imported);
  EXPECT_TRUE(FileTypes::xml()->UTI.empty());
  // Distinct identifiers of the three own types.
  EXPECT_NE(vqa6->UTI, FileTypes::vphys6()->UTI);
  EXPECT_NE(FileTypes::vphys6()->UTI, FileTypes::tesqa()->UTI);

  // A second Initialize must leave the same vqa6 object in place, so a pointer taken earlier stays
  // valid.
  FileTypes::Initialize();
  EXPECT_EQ(FileTypes::vqa6(), vqa6) << "the objects are shared for the whole run";
}

TEST(FileTypes, NameOfAnItemByItsExtensionWithoutRegardToCase) {
  struct Case {
    const char* item;
    const char* name;
  };
  const Case cases[] = {
      {"/data/plan.vqa6", "vqa6"},
      {"/data/PLAN.VQA6", "vqa6"},
      {"/data/I125.vphys6", ".vphys6"},
      {"/data/I125.VPhys6/", ".vphys6"},  // a folder given with a trailing separator
      {"/data/physics.tesqa", ".tesqa"},
      {"/data/physics.TesQA", ".tesqa"},
      {"/data/Physics.xml", ".xml"},
      {"/data/notes.txt", ""},
      {"/data/archive.xml.gz", ""},
      {"/data/plan.vqa6.bak", ""},
      {"/data/vqa6", ""},
      {"", ""},
  };
  // Only the last extension counts: ".xml.gz" and ".vqa6.bak" give "", as does a bare "vqa6"; a
  // trailing separator is dropped before the extension is read.
  for (const Case& c : cases) {
    EXPECT_EQ(FileTypes::NameOf(c.item), c.name) << c.item;
  }
  EXPECT_TRUE(FileTypes::IsOfType("x.VQA6", "VQA6"));
  EXPECT_TRUE(FileTypes::IsOfType("x.Xml", FileTypes::kXmlName));
  // "x.txt" does not count as a match for the empty name, even though NameOf gives it "".
  EXPECT_FALSE(FileTypes::IsOfType("x.txt", ""));
}
