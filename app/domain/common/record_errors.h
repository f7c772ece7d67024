#pragma once
// Failures of record readers. They stay inside the domain: the layer that reads a
// whole payload turns them into a skipped record, a flag or a code word.
#include <stdexcept>
#include <string>

namespace voma {

struct RecordError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A key holds a value of another JSON type than its field's.
struct RecordTypeError : RecordError {
  using RecordError::RecordError;
};

// A value has the right type but not the expected form ("time must be unix millis").
struct RecordFormatError : RecordError {
  using RecordError::RecordError;
};

// A number lies outside what the field can represent.
struct RecordRangeError : RecordError {
  using RecordError::RecordError;
};

}  // namespace voma
