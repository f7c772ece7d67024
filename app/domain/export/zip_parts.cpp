#include "domain/export/zip_parts.h"

#include <zip.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "domain/common/clock.h"

namespace voma {
namespace {

struct PartReader {
  const ZipPart* part = nullptr;
  double startFraction = 0.5;
  const std::function<void(double)>* progress = nullptr;
  std::time_t mtime = 0;
  std::string made;
  std::string_view data;
  std::size_t offset = 0;
  zip_error_t error{};
};

zip_int64_t readPart(void* state, void* out, zip_uint64_t length, zip_source_cmd_t command) {
  auto* reader = static_cast<PartReader*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN:
      if (*reader->progress) (*reader->progress)(reader->startFraction);
      try {
        if (reader->part->make) {
          reader->made = reader->part->make();
          reader->data = reader->made;
        } else {
          reader->data = reader->part->text;
        }
      } catch (...) {
        zip_error_set(&reader->error, ZIP_ER_MEMORY, 0);
        return -1;
      }
      reader->offset = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const std::size_t n = std::min<std::size_t>(length, reader->data.size() - reader->offset);
      if (n > 0) std::memcpy(out, reader->data.data() + reader->offset, n);
      reader->offset += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      reader->made = std::string();
      reader->data = {};
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* stat = static_cast<zip_stat_t*>(out);
      zip_stat_init(stat);
      stat->size = reader->part->size;
      stat->mtime = reader->mtime;
      stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&reader->error, out, length);
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&reader->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

[[noreturn]] void fail(zip_error_t* error) {
  const std::string message = zip_error_strerror(error);
  throw std::runtime_error("Could not write the workbook archive: " + message);
}

std::string takeBytes(zip_source_t* buffer) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_source_stat(buffer, &stat) < 0 || zip_source_open(buffer) < 0) fail(zip_source_error(buffer));
  std::string bytes(stat.size, '\0');
  const zip_int64_t read = zip_source_read(buffer, bytes.data(), bytes.size());
  zip_source_close(buffer);
  if (read < 0 || static_cast<zip_uint64_t>(read) != stat.size) fail(zip_source_error(buffer));
  return bytes;
}

}  // namespace

std::string writeZip(const std::vector<ZipPart>& parts, const std::function<void(double)>& progress) {
  const std::time_t now = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(Clock::now()));
  std::uint64_t total = 0;
  for (const ZipPart& part : parts) total += part.size;
  std::vector<PartReader> readers(parts.size());
  std::uint64_t before = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    readers[i].part = &parts[i];
    readers[i].progress = &progress;
    readers[i].mtime = now;
    readers[i].startFraction = total == 0 ? 0.5 : 0.5 + 0.49 * static_cast<double>(before) / static_cast<double>(total);
    zip_error_init(&readers[i].error);
    before += parts[i].size;
  }

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  if (!buffer) fail(&error);
  std::unique_ptr<zip_source_t, decltype(&zip_source_free)> bufferGuard(buffer, &zip_source_free);
  zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (!archive) fail(&error);
  zip_source_keep(buffer);
  std::unique_ptr<zip_t, decltype(&zip_discard)> archiveGuard(archive, &zip_discard);
  for (PartReader& reader : readers) {
    zip_source_t* source = zip_source_function(archive, readPart, &reader);
    if (!source) fail(zip_get_error(archive));
    const zip_int64_t index = zip_file_add(archive, reader.part->name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      fail(zip_get_error(archive));
    }
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) < 0) {
      fail(zip_get_error(archive));
    }
  }
  if (zip_close(archive) < 0) fail(zip_get_error(archive));
  archiveGuard.release();
  std::string bytes = takeBytes(buffer);
  if (progress) progress(1.0);
  return bytes;
}

}  // namespace voma
