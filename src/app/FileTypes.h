#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// One document type the program declares to the system.
struct FileType {
  std::string Name;  // what an item of the type reports as its file-type name
  std::string Extensions;
  std::string MacType;
  std::string MacCreator;
  std::string MimeType;
  bool Imported = false;  // taken over from the system rather than declared as the program's own
  std::string ConformsTo;
  std::string UTI;
};

// The four document types. Everything that accepts, filters or routes a
// document decides by these names, compared without regard to case.
class FileTypes {
 public:
  static constexpr std::string_view kVqa6Name = "vqa6";  // the only name without a dot
  static constexpr std::string_view kVphys6Name = ".vphys6";
  static constexpr std::string_view kTesqaName = ".tesqa";
  static constexpr std::string_view kXmlName = ".xml";

  // Creates the four shared types, once at start-up.
  static void Initialize();

  // The shared types; nullptr until Initialize has run.
  static const FileType* vqa6();
  static const FileType* vphys6();
  static const FileType* tesqa();
  static const FileType* xml();

  // "vqa6;.vphys6;.tesqa;.xml": drop acceptance and the Open dialog's filter.
  static std::string All();

  // The Name of the type whose extension the item's name carries (compared
  // without regard to case), "" for none. Files and folders alike.
  static std::string NameOf(const std::filesystem::path& item);
  // Whether the item's file-type name is `typeName`, without regard to case.
  static bool IsOfType(const std::filesystem::path& item, std::string_view typeName);
};
