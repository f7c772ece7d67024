#pragma once
// The items of a book's face that catalog and header records both carry: the
// name and base currency with their stamps, and the categories.
#include <cstdint>
#include <string>

#include "domain/common/json_fwd.h"

namespace voma {

class PulledRows;
class PullBatchWriter;

// A number of a record as whole milliseconds; 0 when absent or no number.
std::int64_t pulledStamp(const Json& object, const char* key);
// The trimmed text of a record's key; empty when absent or no text.
std::string pulledText(const Json& object, const char* key);

struct PulledFaceValues {
  std::string name;
  std::int64_t nameAt = 0;
  std::string currency;  // upper case
  std::int64_t currencyAt = 0;
};

struct FaceTaking {
  bool name = false;
  bool currency = false;
};

// Puts the taken values and their stamps (those above 0) on the book's catalog
// row; the catalog is written. True when anything was taken.
bool takeFace(PulledRows& rows, const std::string& bookId, const PulledFaceValues& values, FaceTaking taking);

// Whether the face field's entry of the catalog is shielded by a local edit.
bool faceNameProtected(const PullBatchWriter& batch, const std::string& bookId);
bool faceCurrencyProtected(const PullBatchWriter& batch, const std::string& bookId);

// Merges pulled categories (a list) into the book's; each belongs to the book
// whatever it says, and one whose catalog entry is protected stays as it is here.
// True when the book's categories changed.
bool mergePulledCategories(PulledRows& rows, const PullBatchWriter& batch, const std::string& bookId,
                           const Json& list, bool preferLocal);

}  // namespace voma
