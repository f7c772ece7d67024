#include "features/compose/attach_adding.h"

#include <QCoro/QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>
#include <optional>
#include <stdexcept>

#include "domain/attach/attach_kind.h"
#include "domain/platform/private_temp.h"
#include "features/compose/receipt_image.h"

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
  for (const AttachCandidate& candidate : candidates) {
    if (result.files.size() >= static_cast<std::size_t>(kAttachMaxFiles)) {
      full = true;
      break;
    }
    const QString picked = candidate.path;
    const AttachCandidate fitted = co_await fit(candidate);
    if (!alive()) co_return result;
    if (fitted.path != picked && isFitCopy(fitted.path.toStdString())) {
      result.fitCopies.push_back(fitted.path.toStdString());
    }
    if (fitted.size > kAttachMaxBytes) {
      tooLarge = true;
      continue;
    }
    QString name = fitted.name.trimmed();
    if (name.isEmpty()) name = QStringLiteral("file");
    result.files.push_back({name.toStdString(), fitted.size, mimeOfName(name.toStdString()), {}, fitted.path.toStdString()});
  }
  result.notice = tooLarge ? AttachNotice::tooLarge : full ? AttachNotice::full : AttachNotice::none;
  co_return result;
}

QCoro::Task<AttachCandidate> fitPickedFile(AttachCandidate candidate) {
  if (!isImageFileName(candidate.name.toStdString()) || candidate.size > kAttachMaxFitBytes) co_return candidate;
  const QString path = candidate.path;
  const std::optional<QByteArray> read = co_await QtConcurrent::run(readWhole, path);
  if (!read) throw std::runtime_error("Cannot read " + path.toStdString());
  const QByteArray& bytes = *read;
  const FittedImage fitted = co_await fitReceiptImage(bytes, candidate.name);
  if (!fitted.changed) co_return AttachCandidate{fitted.name, candidate.path, bytes.size()};
  const std::string copy = co_await QtConcurrent::run(writeFitCopy, fitted.bytes, fitted.name);
  co_return AttachCandidate{fitted.name, QString::fromStdString(copy), fitted.bytes.size()};
}

void dropFitCopies(std::vector<std::string> paths) {
  if (paths.empty()) return;
  (void)QtConcurrent::run([paths = std::move(paths)] {
    for (const std::string& path : paths) {
      if (isFitCopy(path)) removePrivateTemp(path);
    }
  });
}

bool isFitCopy(const std::string& path) {
  const std::filesystem::path file(path);
  return file.filename().string().starts_with(kFitPrefix) && file.parent_path() == privateTempDirPath(privateTempBase());
}

}  // namespace voma
