#pragma once
// The one place that maps attachment file names and MIME types to types, kinds
// and icons, and decides which files may be attached or handed to another program.
#include <array>
#include <string>
#include <string_view>

namespace voma {

enum class AttachKind { image, pdf, sheet, doc, other };

// What may be attached, in the order a file dialog offers them.
inline constexpr std::array<std::string_view, 15> kAttachExtensions{
    "jpg", "jpeg", "png", "heic", "heif", "webp", "gif", "pdf", "doc", "docx", "xls", "xlsx", "csv", "tsv", "txt"};

inline constexpr int kAttachMaxFiles = 9;
inline constexpr long long kAttachMaxBytes = 8LL * 1024 * 1024;
// A larger picture is not fitted, and then fails the attachment limit.
inline constexpr long long kAttachMaxFitBytes = 24LL * 1024 * 1024;

// The lower-cased text after the last "."; empty without a dot or after a final dot.
std::string shareExtOf(std::string_view name);

// The MIME type by extension; anything unknown is "application/octet-stream".
std::string mimeOfName(std::string_view name);

AttachKind attachKindOf(std::string_view mime, std::string_view name);

// The outline glyph of a kind ("doc" distinguishes .docx from .doc by the name).
char32_t attachIconOf(AttachKind kind, std::string_view name);

// The tile tint of a kind as 0xAARRGGBB; 0 for the theme's muted ink.
unsigned attachTintOf(AttachKind kind);

// Names the picture fitting looks at: png, jpg, jpeg, webp, gif, heic, heif.
bool isImageFileName(std::string_view name);

// Whether a file may be handed to the program the system associates with it: only
// the kinds we accept as attachments, never a program, script or launcher.
bool mayOpenExternally(std::string_view name);

}  // namespace voma
