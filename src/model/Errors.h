#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace tesqa {

// Errors the core raises across its own API. Code and reason feed the
// one-line system-log entry written for anything that escapes a handler.
class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& message, std::string reason = {})
      : std::runtime_error(message), code_(code), reason_(std::move(reason)) {}
  int Code() const { return code_; }
  const std::string& Reason() const { return reason_; }
  // Where in the document's bytes the fault lies, -1 when unknown; the reader's
  // caller turns it into a line number.
  std::ptrdiff_t Offset() const { return offset_; }
  void SetOffset(std::ptrdiff_t offset) { offset_ = offset; }

 private:
  int code_;
  std::string reason_;
  std::ptrdiff_t offset_ = -1;
};

class NilObjectError : public Error {
 public:
  explicit NilObjectError(const std::string& what) : Error(1, what, "nil object") {}
};

class OutOfBoundsError : public Error {
 public:
  explicit OutOfBoundsError(const std::string& what) : Error(2, what, "out of bounds") {}
};

class XmlError : public Error {
 public:
  explicit XmlError(const std::string& what) : Error(3, what, "XML") {}
};

class IOError : public Error {
 public:
  explicit IOError(const std::string& what) : Error(4, what, "input/output") {}
};

// A value in a file that cannot be read (a date text, a count beyond its bound).
class FormatError : public Error {
 public:
  explicit FormatError(const std::string& what) : Error(5, what, "format") {}
};

}  // namespace tesqa
