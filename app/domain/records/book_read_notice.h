#pragma once
// What the state tells the user when a book could not be read in full: some rows
// were skipped, the configuration could not be read, or the book's key could not
// be opened. The book's data stays in the vault untouched in every case.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace voma {

enum class BookReadProblem { unreadableRows, unreadableConfig, locked };
inline constexpr std::array<std::string_view, 3> kBookReadProblemNames{"unreadable_rows", "unreadable_config",
                                                                       "locked"};

struct BookReadNotice {
  std::string bookId;
  std::string bookName;
  BookReadProblem problem = BookReadProblem::unreadableRows;
  std::int64_t rows = 0;  // how many rows were skipped (unreadable rows only)
  bool operator==(const BookReadNotice&) const = default;
};

}  // namespace voma
