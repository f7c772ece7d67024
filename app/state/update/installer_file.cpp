/*
 * Brings an installer to disk and proves it against its release. Chunks pass from the feed's
 * callback through the size check into a side file, with transfer.received as the running count.
 * The finished file is read back for its digest before it is renamed, and the same digest routine
 * serves the later check of a kept installer.
 */
#include "state/update/installer_file.h"

#include <QCryptographicHash>
#include <QDir>

#include "domain/update/update_failure.h"

namespace voma {
namespace {

void writeAll(QFile& file, const QByteArray& chunk) {
  if (file.write(chunk) != chunk.size()) throw UpdateFailure("Could not write the update: " + file.errorString().toStdString());
}

void receiveInto(QFile& part, const WindowsUpdateRelease& release, const UpdateHttpOptions& options,
                 UpdateTransfer& transfer) {
  getFromUpdateFeed(release.url, options, transfer, [&](const QByteArray& chunk) {
    // The sum is tested before the write and stored after it: with 100,000 announced and 98,304
    // received, a chunk of 4,096 makes 102,400 and is never written.
    const std::int64_t received = transfer.received + chunk.size();
    // Stopped as soon as the feed sends more than it announced, not at the end.
    if (received > release.size) throw UpdateFailure("Update size mismatch");
    writeAll(part, chunk);
    transfer.received = received;
  });
}

}  // namespace

QString installerPath(const QString& folder, const WindowsUpdateRelease& release) {
  return QDir(folder).filePath(QStringLiteral("voma-") + release.version + QStringLiteral("-setup.exe"));
}

QString sha256OfFile(QFile& file) {
  // Hashing starts at the current position, which after a download is the end of the file.
  if (!file.seek(0)) throw UpdateFailure("Could not read the update: " + file.errorString().toStdString());
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!hash.addData(&file)) throw UpdateFailure("Could not read the update: " + file.errorString().toStdString());
  return QString::fromLatin1(hash.result().toHex());
}

QString downloadInstaller(const WindowsUpdateRelease& release, const QString& folder, const UpdateHttpOptions& options,
                          UpdateTransfer& transfer) {
  if (!QDir().mkpath(folder)) throw UpdateFailure("Could not create the updates folder");
  const QString target = installerPath(folder, release);
  QFile part(target + QStringLiteral(".part"));
  try {
    // Opened for reading too, because the digest is taken through this same handle; Truncate drops
    // what an earlier attempt left.
    if (!part.open(QIODevice::ReadWrite | QIODevice::Truncate)) {
      throw UpdateFailure("Could not write the update: " + part.errorString().toStdString());
    }
    transfer.received = 0;
    receiveInto(part, release, options, transfer);
    if (!part.flush()) throw UpdateFailure("Could not write the update: " + part.errorString().toStdString());
    // Too many bytes were refused on arrival, so only a short download fails here.
    if (transfer.received != release.size) throw UpdateFailure("Update download incomplete");
    if (sha256OfFile(part) != release.sha256) throw UpdateFailure("Update checksum mismatch");
    part.close();
    // QFile::rename does not overwrite, so an older file of this name has to go first.
    QFile::remove(target);
    if (!part.rename(target)) throw UpdateFailure("Could not keep the update: " + part.errorString().toStdString());
    return target;
  } catch (...) {
    part.close();
    QFile::remove(part.fileName());
    throw;
  }
}

void verifyInstaller(QFile& file, const WindowsUpdateRelease& release) {
  bool same = false;
  try {
    // The size is compared first, so a file of another length is refused without being hashed.
    same = file.size() == release.size && sha256OfFile(file) == release.sha256;
  } catch (const UpdateFailure&) {
    same = false;
  }
  if (!same) throw UpdateFailure("Cached update checksum mismatch");
}

}  // namespace voma
