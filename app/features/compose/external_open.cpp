/*
 * Writes attachment bytes to a private temporary folder and hands the file to the system's opener.
 * The name is checked before anything is written, the write runs on the given pool, and the folder
 * is removed if the file is not handed over.
 */
#include "features/compose/external_open.h"

#include <QCoro/QCoroFuture>
#include <QDesktopServices>
#include <QtConcurrent/QtConcurrentRun>
#include <filesystem>
#include <optional>

#include "domain/attach/attach_kind.h"
#include "domain/platform/private_temp.h"

namespace voma {
namespace {

// Starts as the desktop's own opener; setSystemOpener replaces it for later calls.
SystemOpener& opener() {
  static SystemOpener current = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  return current;
}

// The copy's folder and path; none when it could not be written.
std::optional<std::pair<std::filesystem::path, std::filesystem::path>> writeCopy(const Bytes& bytes,
                                                                                 const std::string& name) {
  // Declared outside the try so that the handler can remove a folder whose file could not be
  // written.
  std::filesystem::path folder;
  try {
    folder = makePrivateTempFolder("voma-external-");
    writeNewFileIn(folder, name, bytes);
    return std::make_pair(folder, folder / cleanTempFileName(name, 100, "file"));
  } catch (const std::exception&) {
    if (!folder.empty()) removePrivateTemp(folder);
    return std::nullopt;
  }
}

}  // namespace

void setSystemOpener(SystemOpener replacement) { opener() = std::move(replacement); }

QCoro::Task<bool> openExternally(QThreadPool& pool, Bytes bytes, std::string name, std::function<bool()> alive) {
  // Judges the cleaned name, produced with the same arguments as the path in writeCopy, so the
  // check applies to the name that is opened.
  if (!mayOpenExternally(cleanTempFileName(name, 100, "file"))) co_return false;
  // Built apart from the co_await: GCC 12 mishandles temporaries inside it.
  auto writing = QtConcurrent::run(&pool, writeCopy, std::move(bytes), name);
  const auto copy = co_await writing;
  if (!copy) co_return false;
  // alive is asked after the write, as the requester may have gone meanwhile; the opener is then
  // not called. On success the folder stays, because the other program still needs the file.
  if (alive() && opener()(QUrl::fromLocalFile(QString::fromStdString(copy->second.string())))) co_return true;
  removePrivateTemp(copy->first);
  co_return false;
}

}  // namespace voma
