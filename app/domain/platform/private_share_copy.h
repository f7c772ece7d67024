#pragma once
// Smaller copies of pictures handed in from outside live in the user's private
// temporary folder under "voma-share-", the time and the picture's name, created
// exclusively with mode 0600; they are deleted once the editor that took them
// closes.
#include <QByteArray>
#include <filesystem>
#include <string>

#include "domain/platform/private_temp.h"

namespace voma {

// The name part: "/", "\", ":" and NUL become "_", trimmed, "photo.jpg" when
// nothing is left, and at most the last 80 characters.
std::string shareCopyNamePart(const std::string& name);

// Writes the bytes to a new copy in the private folder below base and returns its path.
std::filesystem::path writeShareCopy(const std::string& name, const QByteArray& content,
                                     const std::filesystem::path& base = privateTempBase());

// Whether the path is one of those copies (below base), which its holder may delete.
bool isShareCopy(const std::filesystem::path& path, const std::filesystem::path& base = privateTempBase());

}  // namespace voma
