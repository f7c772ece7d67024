#pragma once
// Reads transactions straight from their JSON text, without building a JSON tree
// first: opening a large book reads tens of thousands of them. The field rules are
// those of Tx::fromJson (tx_fields.h), and the outcome is the same for every text.
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "domain/records/tx.h"

namespace voma {

// Bytes that must be readable (any value) after the end of a text handed to the reader.
inline constexpr std::size_t kJsonTextPadding = 64;

class TxTextReader {
 public:
  TxTextReader();
  ~TxTextReader();
  TxTextReader(const TxTextReader&) = delete;
  TxTextReader& operator=(const TxTextReader&) = delete;

  // The transaction of a JSON object text; nothing when the text is not a JSON
  // object. Throws a RecordError when the object does not read as a transaction.
  // The text must be followed by kJsonTextPadding readable bytes.
  std::optional<Tx> read(std::string_view paddedText);

 private:
  struct Parser;
  std::unique_ptr<Parser> parser_;  // keeps its buffers from one text to the next
};

}  // namespace voma
