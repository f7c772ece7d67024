#pragma once
// Adding picked files to an attachment list: pictures are fitted first (into a
// private "voma-fit-" copy), then each file is taken while the list has room and
// the file is within the size limit. Files added before a stop stay.
#include <QCoro/QCoroTask>
#include <QString>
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
enum class AttachNotice { none, full, tooLarge };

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

// A picture within the fitting limit, read and fitted off the UI thread; a changed
// one is written to a new private "voma-fit-" copy whose path and size it returns.
QCoro::Task<AttachCandidate> fitPickedFile(AttachCandidate candidate);

// Whether the path is a fitted copy (deleted with the editor that made it).
bool isFitCopy(const std::string& path);
// Deletes fitted copies off the UI thread; anything else is left alone.
void dropFitCopies(std::vector<std::string> paths);

}  // namespace voma
