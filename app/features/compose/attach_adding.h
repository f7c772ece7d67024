#pragma once
// Adding picked files to an attachment list: pictures are fitted first (into a
// private "voma-fit-" copy), then each file is taken while the list has room and
// the file holds something and is within the size limit. Files added before a
// stop stay.
#include <QCoro/QCoroTask>
#include <QString>
#include <QThreadPool>
#include <cstdint>
#include <functional>
#include <vector>

#include "features/compose/compose_file.h"

namespace voma {

struct AttachCandidate {
  QString name;
  QString path;
  std::int64_t size = 0;
};

// What the user is told after an addition; none when everything went in.
enum class AttachNotice { none, full, tooLarge, empty };

struct AttachAddResult {
  std::vector<ComposeFile> files;
  AttachNotice notice = AttachNotice::none;
  std::vector<std::string> fitCopies;  // copies made for fitted pictures, to delete with the editor
};

using AttachFitter = std::function<QCoro::Task<AttachCandidate>(AttachCandidate)>;

// Fails (throws) when a file cannot be read while fitting; alive() false stops quietly.
QCoro::Task<AttachAddResult> addAttachCandidates(std::vector<ComposeFile> present,
                                                 std::vector<AttachCandidate> candidates, AttachFitter fit,
                                                 std::function<bool()> alive);

// A picture within the fitting limit, read and fitted on the caller's pool; a changed
// one is written to a new private "voma-fit-" copy whose path and size it returns.
// Fails (throws) when the file cannot be read.
QCoro::Task<AttachCandidate> fitPickedFile(QThreadPool& pool, AttachCandidate candidate);

// Whether the path is a fitted copy (deleted with the editor that made it).
bool isFitCopy(const std::string& path);
// The work that deletes fitted copies, for the owner's file pool; anything else
// among the paths is left alone.
std::function<void()> fitCopiesDropper(std::vector<std::string> paths);

}  // namespace voma
