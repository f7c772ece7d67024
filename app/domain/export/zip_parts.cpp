/*
 * Writes a ZIP archive through libzip with callbacks at both ends, so neither input nor output
 * touches a file. writeZip gives each part a PartReader and registers it, but content is read only
 * inside zip_close, which opens, reads and closes the sources through readPart. The compressed
 * bytes go to sinkCommand, which collects them in an ArchiveSink string. The readers, the sink and
 * the parts are referenced by raw pointers and must outlive the archive handle.
 */
#include "domain/export/zip_parts.h"

#include <zip.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "domain/common/clock.h"

namespace voma {
namespace {

// State of one source. data views either made or the part's own text, so it is valid only between
// open and close, and the reader must not move in that time.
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

// Answers libzip's requests for one part; state is its PartReader. Failures are stored in the
// reader's error and signalled by -1, and libzip then fetches the details with ZIP_SOURCE_ERROR.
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
        // An exception from make must not unwind through libzip's C frames, so whatever its cause
        // it becomes an error code here; zip_close then fails and writeZip throws.
        zip_error_set(&reader->error, ZIP_ER_MEMORY, 0);
        return -1;
      }
      reader->offset = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      // A count of 0 tells libzip that the data has ended. With 10 bytes of data and the offset at
      // 8, a request for 4096 yields 2, the next one 0.
      const std::size_t n = std::min<std::size_t>(length, reader->data.size() - reader->offset);
      if (n > 0) std::memcpy(out, reader->data.data() + reader->offset, n);
      reader->offset += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_SEEK: {
      // Here out holds the seek arguments, not a buffer. The helper works out the new position and
      // refuses one outside the data, setting the error.
      const zip_int64_t target =
          zip_source_seek_compute_offset(reader->offset, reader->data.size(), out, length, &reader->error);
      if (target < 0) return -1;
      reader->offset = static_cast<std::size_t>(target);
      return 0;
    }
    case ZIP_SOURCE_TELL:
      return static_cast<zip_int64_t>(reader->offset);
    case ZIP_SOURCE_CLOSE:
      std::string().swap(reader->made);  // assigning an empty string would keep the buffer
      reader->data = {};
      return 0;
    case ZIP_SOURCE_STAT: {
      auto* stat = static_cast<zip_stat_t*>(out);
      zip_stat_init(stat);
      // Answered from the declared size, because libzip may ask before the part is opened, when
      // on-demand content does not exist yet.
      stat->size = reader->part->size;
      stat->mtime = reader->mtime;
      stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&reader->error, out, length);
    // Nothing to release: writeZip owns the readers.
    case ZIP_SOURCE_FREE:
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_SEEK,
                                            ZIP_SOURCE_TELL, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&reader->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

[[noreturn]] void fail(zip_error_t* error) {
  // Copied into a string first, because the error may belong to the archive, which is discarded
  // while the exception unwinds.
  const std::string message = zip_error_strerror(error);
  throw std::runtime_error("Could not write the workbook archive: " + message);
}

// The archive's own bytes: libzip writes them straight into one string, which is
// handed out at the end without a copy. Reserving the parts' total up front costs no
// resident memory for pages never written, and spares the copies of growing.
struct ArchiveSink {
  std::string data;    // the committed archive
  std::string staged;  // the archive being written
  std::size_t readOffset = 0;
  std::size_t writeOffset = 0;
  std::size_t reserve = 0;
  zip_error_t error{};
};

zip_int64_t seekTo(std::size_t& offset, std::size_t size, void* args, zip_uint64_t length, zip_error_t* error) {
  const zip_int64_t target = zip_source_seek_compute_offset(offset, size, args, length, error);
  if (target < 0) return -1;
  offset = static_cast<std::size_t>(target);
  return 0;
}

// The target side of the archive. Writes go to staged and become data only on commit, so a
// rollback leaves the committed bytes as they were; reading and writing keep separate offsets.
zip_int64_t sinkCommand(void* state, void* out, zip_uint64_t length, zip_source_cmd_t command) {
  auto* sink = static_cast<ArchiveSink*>(state);
  switch (command) {
    case ZIP_SOURCE_OPEN: sink->readOffset = 0; return 0;
    case ZIP_SOURCE_READ: {
      // The inner min keeps the unsigned subtraction from wrapping when the read offset lies
      // beyond the data; n is then 0.
      const std::size_t n = std::min<std::size_t>(length, sink->data.size() - std::min(sink->readOffset, sink->data.size()));
      if (n > 0) std::memcpy(out, sink->data.data() + sink->readOffset, n);
      sink->readOffset += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE: return 0;
    case ZIP_SOURCE_SEEK: return seekTo(sink->readOffset, sink->data.size(), out, length, &sink->error);
    case ZIP_SOURCE_TELL: return static_cast<zip_int64_t>(sink->readOffset);
    case ZIP_SOURCE_STAT: {
      auto* stat = static_cast<zip_stat_t*>(out);
      zip_stat_init(stat);
      stat->size = sink->data.size();
      stat->valid |= ZIP_STAT_SIZE;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_BEGIN_WRITE:
      std::string().swap(sink->staged);
      sink->staged.reserve(sink->reserve);
      sink->writeOffset = 0;
      return 0;
    case ZIP_SOURCE_WRITE: {
      const auto* bytes = static_cast<const char*>(out);
      // Writing past the end first fills the gap with zeros, as a file would, so that replace gets
      // a valid position.
      if (sink->writeOffset > sink->staged.size()) sink->staged.resize(sink->writeOffset, '\0');
      const std::size_t overlap = std::min<std::size_t>(length, sink->staged.size() - sink->writeOffset);
      // Overwrites what is already there and appends the rest, as libzip goes back to complete
      // headers. With 100 bytes staged, 30 bytes written at offset 90 replace the last 10 and
      // bring the size to 120.
      sink->staged.replace(sink->writeOffset, overlap, bytes, length);
      sink->writeOffset += length;
      return static_cast<zip_int64_t>(length);
    }
    case ZIP_SOURCE_SEEK_WRITE: return seekTo(sink->writeOffset, sink->staged.size(), out, length, &sink->error);
    case ZIP_SOURCE_TELL_WRITE: return static_cast<zip_int64_t>(sink->writeOffset);
    case ZIP_SOURCE_COMMIT_WRITE: sink->data = std::move(sink->staged); return 0;
    case ZIP_SOURCE_ROLLBACK_WRITE: std::string().swap(sink->staged); return 0;
    case ZIP_SOURCE_REMOVE: std::string().swap(sink->data); return 0;
    case ZIP_SOURCE_ERROR: return zip_error_to_data(&sink->error, out, length);
    case ZIP_SOURCE_FREE: return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_SEEK,
                                            ZIP_SOURCE_TELL, ZIP_SOURCE_STAT, ZIP_SOURCE_BEGIN_WRITE, ZIP_SOURCE_WRITE,
                                            ZIP_SOURCE_SEEK_WRITE, ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_COMMIT_WRITE,
                                            ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_REMOVE, ZIP_SOURCE_ERROR,
                                            ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&sink->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

}  // namespace

std::string writeZip(const std::vector<ZipPart>& parts, const std::function<void(double)>& progress) {
  const std::time_t now = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(Clock::now()));
  std::uint64_t total = 0;
  for (const ZipPart& part : parts) total += part.size;
  // Created at full length before any address is taken: libzip keeps pointers to the elements, and
  // growing the vector would invalidate them.
  std::vector<PartReader> readers(parts.size());
  std::uint64_t before = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    readers[i].part = &parts[i];
    readers[i].progress = &progress;
    readers[i].mtime = now;
    // Parts of 100 and 300 bytes start at 0.5 and 0.6225. The zero test avoids a division by zero
    // when all parts are empty.
    readers[i].startFraction = total == 0 ? 0.5 : 0.5 + 0.49 * static_cast<double>(before) / static_cast<double>(total);
    zip_error_init(&readers[i].error);
    before += parts[i].size;
  }

  ArchiveSink sink;
  zip_error_init(&sink.error);
  // An estimate that allows for data that does not shrink and for headers per entry; if it falls
  // short, the string simply grows. Ten parts totalling 1048576 bytes reserve 1117568.
  sink.reserve = static_cast<std::size_t>(total + total / 512 + 128 * (parts.size() + 1) + 65536);
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_function_create(sinkCommand, &sink, &error);
  if (!target) fail(&error);
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  if (!archive) {
    // A failed open leaves the source with the caller; after a successful one the archive owns it.
    zip_source_free(target);
    fail(&error);
  }
  // Declared after the readers and the sink, hence destroyed before them: on a throw, zip_discard
  // can still call back into live state.
  std::unique_ptr<zip_t, decltype(&zip_discard)> archiveGuard(archive, &zip_discard);
  for (PartReader& reader : readers) {
    zip_source_t* source = zip_source_function(archive, readPart, &reader);
    if (!source) fail(zip_get_error(archive));
    const zip_int64_t index = zip_file_add(archive, reader.part->name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // Only a successful add hands the source to the archive, so it is freed here on failure.
      zip_source_free(source);
      fail(zip_get_error(archive));
    }
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0) < 0) {
      fail(zip_get_error(archive));
    }
  }
  // All reading, deflating and writing happens in this call. On failure the handle stays open and
  // the guard discards it; on success it is already freed, so the guard must let go.
  if (zip_close(archive) < 0) fail(zip_get_error(archive));
  archiveGuard.release();
  if (progress) progress(1.0);
  // The move is needed because a member of a local is not moved implicitly on return.
  return std::move(sink.data);
}

}  // namespace voma
