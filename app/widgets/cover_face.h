#pragma once
// What a cover tile shows of a book: its picture file while that exists (keyed by
// the file's modification time, so a rewritten cover is loaded again), else the
// first character the reader sees of the book's name.
#include <QString>

namespace voma {

// The first user-perceived character: a whole emoji sequence or a letter with its
// combining marks; empty for an empty name.
QString firstGrapheme(const QString& text);

// "file:" URL of the cover with "#<mtime ms>" as its key, or empty when the path
// is empty or names no readable file.
QString coverSource(const QString& path);

}  // namespace voma
