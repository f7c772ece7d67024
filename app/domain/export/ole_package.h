#pragma once
// A file wrapped as an OLE "Package" object in a compound file (version 4, 4096-byte
// sectors, no mini stream): what a spreadsheet program shows as an icon and opens
// back into the file.
#include <cstdint>
#include <string>
#include <string_view>

namespace voma {

// "attachment." followed by the name's extension with everything but ASCII letters
// and digits removed, or "attachment" when that leaves nothing.
std::string olePackageLabel(std::string_view fileName);

// Size of the compound file for a file of fileBytes bytes under that name. Throws
// std::invalid_argument when it would need more FAT sectors than the header holds.
std::uint64_t olePackageSize(std::string_view fileName, std::uint64_t fileBytes);

// The compound file's bytes; throws as olePackageSize does.
std::string xlsxOlePackage(std::string_view fileName, std::string_view bytes);

}  // namespace voma
