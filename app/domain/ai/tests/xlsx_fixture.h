/*
 * Builds a zip archive wholly in memory and returns its bytes. The entries go into a growable
 * buffer source, closing the archive writes them there, and the same buffer is then read back.
 */
#pragma once
// Small zip archives made in memory for the workbook tests and benchmarks.
#include <zip.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace voma::test {

inline std::string zipOf(const std::vector<std::pair<std::string, std::string>>& entries) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &error) : nullptr;
  zip_error_fini(&error);
  if (!archive) throw std::runtime_error("zip: cannot open a buffer");
  // zip_close drops the archive's reference to the buffer; this extra one keeps it readable
  // afterwards, until zip_source_free below.
  zip_source_keep(buffer);
  for (const auto& [name, content] : entries) {
    // The data is not copied, so entries must stay alive until zip_close reads it.
    zip_source_t* data = zip_source_buffer(archive, content.data(), content.size(), 0);
    if (!data || zip_file_add(archive, name.c_str(), data, ZIP_FL_ENC_RAW) < 0) throw std::runtime_error("zip: add");
  }
  if (zip_close(archive) < 0) throw std::runtime_error("zip: close");
  std::string bytes;
  if (zip_source_open(buffer) < 0) throw std::runtime_error("zip: reopen");
  char chunk[65536];
  for (zip_int64_t got; (got = zip_source_read(buffer, chunk, sizeof chunk)) > 0;) bytes.append(chunk, got);
  zip_source_close(buffer);
  zip_source_free(buffer);
  return bytes;
}

}  // namespace voma::test
