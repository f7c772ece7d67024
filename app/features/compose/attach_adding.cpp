/*
 * Takes picked files into an attachment list one at a time, passing each through a fitter before
 * its size is judged. The fitter is handed in by the caller; fitPickedFile does that work for
 * pictures on a thread pool, writing a changed picture to a private copy. Paths of such copies are
 * gathered in the result, and fitCopiesDropper turns a list of them into deletion work. isFitCopy
 * is the shared test that keeps the user's own files out of both steps.
 */
#include "features/compose/attach_adding.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>
#include <stdexcept>

#include "domain/attach/attach_kind.h"
#include "domain/platform/private_temp.h"
#include "state/ai/receipt_image.h"

namespace voma {
namespace {

constexpr std::string_view kFitPrefix = "voma-fit-";

// None when the file cannot be read; the failure is raised on the calling side,
// never inside the worker.
std::optional<QByteArray> readWhole(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

std::string writeFitCopy(const QByteArray& bytes, const QString& name) {
  const std::string cleaned = cleanTempFileName(name.toStdString(), 80, "photo.jpg");
  const Bytes content(bytes.begin(), bytes.end());
  return writePrivateTempNamed(kFitPrefix, cleaned, content).string();
}

}  // namespace

QCoro::Task<AttachAddResult> addAttachCandidates(std::vector<ComposeFile> present,
                                                 std::vector<AttachCandidate> candidates, AttachFitter fit,
                                                 std::function<bool()> alive) {
  AttachAddResult result{std::move(present), AttachNotice::none, {}};
  bool full = false;
  bool tooLarge = false;
  bool empty = false;
  for (const AttachCandidate& candidate : candidates) {
    // Checked before fitting, so no copy is made for a file that has no room. The notice is raised
    // only when a candidate is left over: filling the last place exactly is not reported.
    if (result.files.size() >= static_cast<std::size_t>(kAttachMaxFiles)) {
      full = true;
      break;
    }
    const QString picked = candidate.path;
    const AttachCandidate fitted = co_await fit(candidate);
    if (!alive()) co_return result;
    // Recorded before the size checks, so a copy that is then refused as too large or empty is
    // still listed for deletion.
    if (fitted.path != picked && isFitCopy(fitted.path.toStdString())) {
      result.fitCopies.push_back(fitted.path.toStdString());
    }
    // The limit applies to the fitted size, so a picture that was over it when picked can still go
    // in.
    if (fitted.size > kAttachMaxBytes) {
      tooLarge = true;
      continue;
    }
    // Nothing to store: refused now rather than at the save.
    if (fitted.size <= 0) {
      empty = true;
      continue;
    }
    QString name = fitted.name.trimmed();
    if (name.isEmpty()) name = QStringLiteral("file");
    result.files.push_back({name.toStdString(), fitted.size, mimeOfName(name.toStdString()), {}, fitted.path.toStdString()});
  }
  // One notice covers the whole batch, with tooLarge first, then empty, then full. A batch with an
  // empty file and an oversized one reports tooLarge.
  result.notice = tooLarge ? AttachNotice::tooLarge
                  : empty  ? AttachNotice::empty
                  : full   ? AttachNotice::full
                           : AttachNotice::none;
  co_return result;
}

QCoro::Task<AttachCandidate> fitPickedFile(QThreadPool& pool, AttachCandidate candidate) {
  // Files that are not images by name, and pictures above the fitting limit, pass through unread
  // with their picked path and size.
  if (!isImageFileName(candidate.name.toStdString()) || candidate.size > kAttachMaxFitBytes) co_return candidate;
  // One step on the pool: after it nothing here touches the pool again, so an owner
  // that goes meanwhile only has to stop its own loop.
  QFuture<std::optional<AttachCandidate>> fitting =
      QtConcurrent::run(&pool, [candidate]() -> std::optional<AttachCandidate> {
        const std::optional<QByteArray> bytes = readWhole(candidate.path);
        if (!bytes) return std::nullopt;
        const FittedImage fitted = fitReceiptImageSync(*bytes, candidate.name);
        // An unchanged picture keeps its picked path, which is why no copy is recorded for it, but
        // takes the size actually read.
        if (!fitted.changed) return AttachCandidate{fitted.name, candidate.path, bytes->size()};
        const std::string copy = writeFitCopy(fitted.bytes, fitted.name);
        return AttachCandidate{fitted.name, QString::fromStdString(copy), fitted.bytes.size()};
      });
  const std::optional<AttachCandidate> fitted = co_await fitting;
  if (!fitted) throw std::runtime_error("Cannot read " + candidate.path.toStdString());
  co_return *fitted;
}

std::function<void()> fitCopiesDropper(std::vector<std::string> paths) {
  return [paths = std::move(paths)] {
    for (const std::string& path : paths) {
      // Tested again at deletion, so a picked original that ended up in the list is not removed.
      if (isFitCopy(path)) removePrivateTemp(path);
    }
  };
}

// Both the name and the folder must match: a user's own "voma-fit-a.jpg" in another folder is not
// a fitted copy.
bool isFitCopy(const std::string& path) {
  const std::filesystem::path file(path);
  return file.filename().string().starts_with(kFitPrefix) && file.parent_path() == privateTempDirPath(privateTempBase());
}

}  // namespace voma
