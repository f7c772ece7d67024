#pragma once
// What the one file held for a send becomes on its way to the model: sent as a
// file (pictures, PDFs, and workbooks to the service that reads them), or put into
// the prompt as the sheet's text.
#include <cstddef>
#include <optional>
#include <string>

#include "domain/ai/ai_settings.h"

namespace voma {

// The largest file a session holds: larger ones are refused before they are sent.
inline constexpr std::size_t kAiHeldFileLimit = 8'388'608;

struct AiHeldFile {
  std::string name;
  std::string bytes;
  bool operator==(const AiHeldFile&) const = default;
};

struct AiPrepared {
  std::optional<std::string> sheetText;
  std::optional<std::string> fileName;
  std::optional<std::string> fileMime;
  std::optional<std::string> fileBytes;
  bool sheetCut = false;  // the sheet was longer than the prompt takes
};

// An empty result without a file; none for a file that cannot be read as either
// (a Word document, an older workbook, a sheet without text).
std::optional<AiPrepared> prepareAiFile(AiVendor vendor, const std::optional<AiHeldFile>& held);

}  // namespace voma
