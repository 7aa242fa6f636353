#pragma once

// A document parsed as the program parses one: a file read as the readers read
// it, its markup counted, then its tree built, so that a test reads what the
// program would. A document refused fails the test and gives an empty one.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "app/Documents.h"
#include "model/Errors.h"
#include "model/XmlDocument.h"

namespace tesqa::testing {

inline pugi::xml_document ParsedText(std::string_view text) {
  pugi::xml_document doc;
  try {
    Module1::ParseDocument(text, doc);
  } catch (const tesqa::Error& e) {
    ADD_FAILURE() << e.what() << " in " << ::testing::PrintToString(std::string(text));
  }
  return doc;
}

inline pugi::xml_document ParsedFile(const std::filesystem::path& file) {
  try {
    return ParsedText(tesqa::ReadDocumentBytes(file));
  } catch (const tesqa::Error& e) {
    ADD_FAILURE() << e.what() << ": " << file;
    return {};
  }
}

}  // namespace tesqa::testing
