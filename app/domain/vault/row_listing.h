#pragma once
// The live rows of one book and kind, listed by their place in the vault so that
// they can be read in parts, each part on a worker through a read-only connection
// of its own, and opened where SQLite keeps them, without a copy.
// Parts read on connections of their own may see different states of the vault
// when it is written meanwhile; `changedSinceListing` tells, and a reader that
// sees a change lists again or reads every row in one statement.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace voma {

class SqliteDb;

// One live row as stored; its texts are valid only during the call that hands it out.
struct SealedRowView {
  std::string_view id;
  std::int64_t version = 0;
  std::string_view nonce;
  std::string_view mac;
  std::string_view cipher;
};

// A run of listed rows by their places, both ends included.
struct RowSpan {
  std::int64_t first = 0;
  std::int64_t last = 0;
  std::size_t rows = 0;
};

class RowListing {
 public:
  using EachRow = std::function<void(const SealedRowView&)>;

  // Lists the live rows. Blocking: made on a worker. Throws SqliteError.
  RowListing(std::filesystem::path vault, std::string bookId, std::string kind);
  ~RowListing();
  RowListing(const RowListing&) = delete;
  RowListing& operator=(const RowListing&) = delete;

  const std::filesystem::path& vault() const { return vault_; }
  const std::string& bookId() const { return bookId_; }
  const std::string& kind() const { return kind_; }
  std::size_t size() const { return places_.size(); }
  bool empty() const { return places_.empty(); }

  // The listed rows cut into runs of at most rowsPerSpan rows, in stored order.
  std::vector<RowSpan> spans(std::size_t rowsPerSpan) const;
  // The live rows of a span in stored order, through a connection of their own:
  // several spans may be read at once on several threads.
  void read(const RowSpan& span, const EachRow& eachRow) const;
  // Every live row in stored order in one statement, so from one state of the
  // vault whatever is written meanwhile.
  void readAll(const EachRow& eachRow) const;
  // Whether anything was written to the vault since the rows were listed.
  bool changedSinceListing() const;

 private:
  std::filesystem::path vault_;
  std::string bookId_;
  std::string kind_;
  std::vector<std::int64_t> places_;
  std::unique_ptr<SqliteDb> watch_;
  std::int64_t dataVersion_ = 0;
};

}  // namespace voma
