#pragma once
// The books' cover files: one file per book in the covers folder, named by the
// book id with ".png". Every operation turns a failure into no result (or
// ignores it, for a deletion); nothing here throws.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace voma {

// Where a book's cover is stored; none when the book id is no wire id, so that
// an id never reaches the file system unchecked.
std::optional<std::filesystem::path> bookCoverPath(const std::filesystem::path& coversDir, std::string_view bookId);

// Stores the bytes as the book's cover (the folder is made when missing) and
// deletes an older ".jpg" cover of the book; the stored path, or none.
std::optional<std::string> writeBookCoverBytes(const std::filesystem::path& coversDir, std::string_view bytes,
                                               std::string_view bookId);

// Copies an image file as the book's cover; the stored path, or none.
std::optional<std::string> saveBookCover(const std::filesystem::path& coversDir, const std::string& sourcePath,
                                         std::string_view bookId);

// Deletes a cover file, but only one that sits in the covers folder itself: a
// path elsewhere (or leading out of it) is left alone.
void deleteBookCover(const std::filesystem::path& coversDir, const std::string& path);

}  // namespace voma
