#include "features/compose/share_sheet.h"

#include <QProcess>
#include <QStringList>
#include <system_error>

namespace voma {
namespace {

namespace fs = std::filesystem;

// "name.ext" → "name (n).ext"; a name without an extension takes the number at its end.
fs::path numbered(const fs::path& folder, const std::string& name, int n) {
  const fs::path plain(name);
  const std::string stem = plain.stem().string();
  return folder / (stem + " (" + std::to_string(n) + ")" + plain.extension().string());
}

}  // namespace

QString shareSheetStandIn() { return qEnvironmentVariable("VOMA_TEST_SHARE_SHEET_DIR"); }

bool composeEmailWith(const std::vector<ShareFile>& files) {
  // Each path is one argument of its own: no shell ever reads them.
  QStringList arguments;
  for (const ShareFile& file : files) arguments << QStringLiteral("--attach") << QString::fromStdString(file.path.string());
  return QProcess::startDetached(QStringLiteral("xdg-email"), arguments);
}

bool copyFilesInto(const std::vector<ShareFile>& files, const fs::path& folder) {
  bool all = true;
  for (const ShareFile& file : files) {
    std::error_code error;
    fs::path target = folder / file.name;
    for (int n = 2; fs::exists(target, error) && n < 1000; ++n) target = numbered(folder, file.name, n);
    if (!fs::copy_file(file.path, target, fs::copy_options::none, error)) all = false;
  }
  return all;
}

}  // namespace voma
