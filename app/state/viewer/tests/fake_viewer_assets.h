#pragma once
// A viewer asset folder whose files hold their own names: enough for building
// workspaces without the real pages and engines.
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace voma::tests {

inline void writeTextFile(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline void writeFakeViewerAssets(const std::filesystem::path& assets) {
  writeTextFile(assets / "viewers/page.html",
                "<meta content=\"__CSP__\"><link href=\"__STYLE__\">\n__SCRIPTS__\n<body class=\"__KIND__\">__BODY__</body>");
  for (const char* key : {"viewers/bridge.js", "viewers/sheet.css", "viewers/xlsx.js", "viewers/page.css", "viewers/docx.js",
                          "viewers/slides.css", "viewers/pptx.js", "viewers/text.js", "engines/jszip.min.js",
                          "engines/docx-preview.min.js", "engines/pptx-to-html.js", "fonts/office-fonts.css"}) {
    writeTextFile(assets / key, key);
  }
}

}  // namespace voma::tests
