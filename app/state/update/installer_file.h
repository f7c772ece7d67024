#pragma once
// The installer on disk: its name in the "updates" folder, the download that puts
// it there, and the check that it is still the file the release announced. All of
// it blocks: run it on a worker.
#include <QFile>
#include <QString>

#include "domain/update/update_http.h"
#include "domain/update/update_release.h"

namespace voma {

// "voma-" + version + "-setup.exe" in the folder; a version is only digits, points
// and a plus sign, so it never leaves the folder.
QString installerPath(const QString& folder, const WindowsUpdateRelease& release);

// Downloads into the installer's name + ".part", counting every chunk against the
// announced size, checks the length and the digest, and only then gives the file
// its own name. Throws UpdateFailure; the ".part" is gone after any failure.
QString downloadInstaller(const WindowsUpdateRelease& release, const QString& folder, const UpdateHttpOptions& options,
                          UpdateTransfer& transfer);

// Lower-case hexadecimal SHA-256 of the whole file, read from its start.
QString sha256OfFile(QFile& file);

// Throws UpdateFailure("Cached update checksum mismatch") unless the open file
// has the release's size and digest.
void verifyInstaller(QFile& file, const WindowsUpdateRelease& release);

}  // namespace voma
