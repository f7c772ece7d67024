/*
 * Turns a list of attachments into viewer pages and carries their bytes to a preview copy, another
 * program, a chosen file or a share. Setting the files rebuilds the pages as idle; preparing takes
 * one through loading to ready or failed. Sharing goes through the same preparation and hands on
 * the copies, while opening and saving fetch the bytes again. Local reads and writes run on
 * filePool_, and coroutines wait for them. After a wait they check the LifeWatch before touching
 * members, and generation_ tells whether a page index still belongs to the same list.
 */
#include "features/compose/attachment_viewer.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QFile>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <QDebug>
#include <sys/stat.h>
#include <algorithm>
#include <filesystem>

#include "domain/attach/attach_kind.h"
#include "domain/attach/attachment_route.h"
#include "domain/attach/preview_scale.h"
#include "domain/platform/private_temp.h"
#include "features/compose/external_open.h"
#include "features/compose/share_sheet.h"
#include "features/shell/voma_scope.h"
#include "state/app_state.h"
#include "state/ledger/book_ledger.h"
#include "state/owned_task.h"
#include "widgets/save_target.h"

namespace voma {
namespace {

const char* kindWord(AttachKind kind) {
  switch (kind) {
    case AttachKind::image: return "image";
    case AttachKind::pdf: return "pdf";
    case AttachKind::sheet: return "sheet";
    case AttachKind::doc: return "doc";
    case AttachKind::other: break;
  }
  return "other";
}

AttachKind kindOf(const ComposeFile& file) { return attachKindOf(file.mime, file.name); }

// Gives nullopt when the file cannot be opened; an empty file gives empty Bytes, which callers
// treat as content.
std::optional<Bytes> readLocal(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray all = file.readAll();
  return Bytes(all.begin(), all.end());
}

// workspace/<index>/<clean name>, each level private to the user.
QString writePageCopy(const std::filesystem::path& workspace, int index, const Bytes& bytes, const std::string& name) {
  const std::filesystem::path folder = workspace / std::to_string(index);
  // An existing folder is accepted because a new list starts again at index 0 in the same
  // workspace, so "0" may be left from the previous list.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw std::runtime_error("Cannot create " + folder.string());
  const std::filesystem::path path = folder / cleanTempFileName(name, 100, "file");
  removePrivateTemp(path);  // a failed earlier attempt's leftovers
  writeNewFileIn(folder, name, bytes);
  return QString::fromStdString(path.string());
}

// The dialog's answer is checked as it is written: the folder may have changed
// while the file was read.
bool writeTarget(const QUrl& target, const QUrl& folder, const Bytes& bytes) {
  // Runs on the pool just before writing, so the path is resolved against the folder as it is
  // then, not as it was when the dialog closed.
  const std::optional<QString> path = savePathInFolder(target, folder);
  if (!path) return false;
  // Written whole or not at all: a failed save leaves no half file behind.
  QSaveFile file(*path);
  return file.open(QIODevice::WriteOnly) &&
         file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
             static_cast<qint64>(bytes.size()) &&
         file.commit();
}

}  // namespace

AttachmentViewerModel::AttachmentViewerModel(QObject* parent) : QObject(parent), state_(VomaScope::state()) {}

AttachmentViewerModel::~AttachmentViewerModel() {
  // Ended first, so that coroutines still waiting find the watch ended when they resume and do not
  // go on to use the destroyed model.
  lifetime_.end();
  // Deleted after any copy still being written there, without waiting for it.
  filePool_.retire([dir = workspace_] {
    if (!dir.empty()) removePrivateTemp(dir);
  });
}

void AttachmentViewerModel::setBookId(const QString& id) {
  // The pages stay as they are: the id is read when a stored file's bytes are fetched, so a change
  // affects later reads and not copies already made.
  if (id == bookId_) return;
  bookId_ = id;
  emit inputsChanged();
}

void AttachmentViewerModel::setFiles(const QVariantList& files) {
  // There is no comparison with the old list: setting an equal list also drops the prepared pages
  // and starts them again as idle.
  files_ = files;
  rebuild();
  emit inputsChanged();
}

void AttachmentViewerModel::rebuild() {
  // Makes a prepare or copyOf that is still waiting drop its result. Its index 2, say, may now be
  // another file or lie past the end of the new list.
  ++generation_;
  pages_.clear();
  for (const QVariant& entry : files_) {
    const QVariantMap map = entry.toMap();
    ComposeFile file;
    file.name = map.value("name").toString().toStdString();
    file.mime = map.value("mime").toString().toStdString();
    // The type decides both kind and route, so a map without one gets the type its name suggests.
    if (file.mime.empty()) file.mime = mimeOfName(file.name);
    file.size = map.value("size").toLongLong();
    file.fileId = map.value("id").toString().toStdString();
    file.localPath = map.value("path").toString().toStdString();
    pages_.push_back({std::move(file), PageState::idle, {}});
  }
  emit pagesChanged();
}

QVariantList AttachmentViewerModel::pages() const {
  // Indexed by the numeric value of PageState, so the words must stay in the order of that enum.
  static const char* kStates[] = {"idle", "loading", "ready", "failed"};
  QVariantList out;
  for (const Page& page : pages_) {
    const AttachKind kind = kindOf(page.file);
    const unsigned tint = attachTintOf(kind);
    out.push_back(QVariantMap{
        {"name", QString::fromStdString(page.file.name)},
        {"kind", QString::fromLatin1(kindWord(kind))},
        {"icon", static_cast<int>(attachIconOf(kind, page.file.name))},
        {"tint", tint ? QStringLiteral("#%1").arg(tint, 8, 16, QLatin1Char('0')) : QString()},
        {"state", QString::fromLatin1(kStates[static_cast<int>(page.state)])},
        {"url", page.path.isEmpty() ? QUrl() : QUrl::fromLocalFile(page.path)},
        {"path", page.path},
    });
  }
  return out;
}

bool AttachmentViewerModel::opensInViewer(int index) const {
  // The index comes from QML, so one outside the list is answered with false instead of reaching
  // pages_.
  if (index < 0 || index >= static_cast<int>(pages_.size())) return false;
  const ComposeFile& file = pages_[index].file;
  return attachmentRouteOf(file.mime, file.name) == AttachmentRoute::viewer;
}

bool AttachmentViewerModel::opensInDocumentViewer(int index) const {
  if (index < 0 || index >= static_cast<int>(pages_.size())) return false;
  const ComposeFile& file = pages_[index].file;
  return attachmentRouteOf(file.mime, file.name) == AttachmentRoute::documentViewer;
}

// Takes the file by value, because the coroutine may still need it after the caller's page has
// been rebuilt away. A local path wins over a stored id; nullopt means there is no source to read
// or the local file could not be opened.
QCoro::Task<std::optional<Bytes>> AttachmentViewerModel::bytesOf(ComposeFile file) {
  if (!file.localPath.empty()) {
    // Futures are built apart from the co_await: GCC 12 mishandles temporaries inside it.
    QFuture<std::optional<Bytes>> reading =
        QtConcurrent::run(&filePool_.pool(), readLocal, QString::fromStdString(file.localPath));
    co_return co_await reading;
  }
  // state_ is a QPointer and turns null when the AppState is destroyed, so it is tested at the
  // time of use.
  if (file.fileId.empty() || !state_) co_return std::nullopt;
  const TxFile meta{file.fileId, file.name, file.size, file.mime};
  co_return co_await state_->ledger().readTxFileBytes(bookId_.toStdString(), file.fileId, meta);
}

void AttachmentViewerModel::prepare(int index) {
  // Accepts idle pages alone, so repeated calls write one copy. A failed page is not retried
  // either; it becomes idle again when the files are set.
  if (index < 0 || index >= static_cast<int>(pages_.size()) || pages_[index].state != PageState::idle) return;
  // Set before the task starts, so that a second call made while this one waits stops at the check
  // above.
  pages_[index].state = PageState::loading;
  emit pagesChanged();
  // Copied out of pages_, since setFiles may clear the vector while the task waits.
  const ComposeFile file = pages_[index].file;
  const int generation = generation_;
  const LifeWatch watch = lifetime_.watch();
  startOwned(watch, [this, index, file, generation, watch]() -> QCoro::Task<> {
    QString path;
    try {
      const std::optional<Bytes> bytes = co_await bytesOf(file);
      watch.check();
      if (bytes && generation == generation_) {
        // Made on first need and then shared by the pages. There is no wait between the test and
        // the assignment, so two pages prepared at once cannot create two folders.
        if (workspace_.empty()) workspace_ = makePrivateTempFolder("voma-preview-");
        QFuture<QString> writing = QtConcurrent::run(&filePool_.pool(), writePageCopy, workspace_, index, *bytes, file.name);
        path = co_await writing;
        watch.check();
      }
    } catch (const std::exception& e) {
      qWarning().noquote() << "voma viewer: a page could not be prepared:" << e.what();
    }
    watch.check();
    if (generation != generation_) co_return;  // the list changed meanwhile; the copy goes with the folder
    // An empty path stands for the failures alike: no bytes, no folder, or an exception logged
    // above.
    pages_[index].state = path.isEmpty() ? PageState::failed : PageState::ready;
    pages_[index].path = path;
    emit pagesChanged();
  });
}

// Works from freshly read bytes, so the page need not be prepared and its state does not change.
void AttachmentViewerModel::openExternally(int index) {
  if (index < 0 || index >= static_cast<int>(pages_.size())) {
    emit openFinished(false);
    return;
  }
  const ComposeFile file = pages_[index].file;
  const LifeWatch watch = lifetime_.watch();
  startOwned(watch, [this, file, watch]() -> QCoro::Task<> {
    bool ok = false;
    try {
      // Asked before reading, so a file that may not be opened costs no download. The cleaned name
      // is judged, made with the same limits as the preview copy's name.
      if (mayOpenExternally(cleanTempFileName(file.name, 100, "file"))) {
        const std::optional<Bytes> bytes = co_await bytesOf(file);
        watch.check();
        if (bytes) {
          QCoro::Task<bool> opening =
              voma::openExternally(filePool_.pool(), *bytes, file.name, [watch] { return watch.alive(); });
          ok = co_await std::move(opening);
        }
      }
    } catch (const std::exception& e) {
      qWarning().noquote() << "voma viewer: a file could not be opened:" << e.what();
    }
    watch.check();
    emit openFinished(ok);
  });
}

void AttachmentViewerModel::saveCopy(int index, const QUrl& target, const QUrl& folder) {
  // A bad index or an empty address is still answered, so a caller waiting for saveFinished is not
  // left hanging.
  if (index < 0 || index >= static_cast<int>(pages_.size()) || target.isEmpty() || folder.isEmpty()) {
    emit saveFinished(false);
    return;
  }
  const ComposeFile file = pages_[index].file;
  const LifeWatch watch = lifetime_.watch();
  startOwned(watch, [this, file, target, folder, watch]() -> QCoro::Task<> {
    bool ok = false;
    try {
      const std::optional<Bytes> bytes = co_await bytesOf(file);
      watch.check();
      if (bytes) {
        // The bytes and both addresses are copied into the job, which therefore needs nothing from
        // the model while it writes.
        QFuture<bool> writing = QtConcurrent::run(&filePool_.pool(), writeTarget, target, folder, *bytes);
        ok = co_await writing;
      }
    } catch (const std::exception& e) {
      qWarning().noquote() << "voma viewer: a copy could not be saved:" << e.what();
    }
    watch.check();
    emit saveFinished(ok);
  });
}

bool AttachmentViewerModel::shareStandIn() const { return !shareSheetStandIn().isEmpty(); }

QCoro::Task<QString> AttachmentViewerModel::copyOf(int index) {
  // Asks for preparation, then polls the page every 20 ms until it leaves loading. A page that is
  // already ready falls straight through, and one that failed earlier gives an empty path.
  const LifeWatch watch = lifetime_.watch();
  const int generation = generation_;
  prepare(index);
  // A page being copied already is waited for, so that it is written once.
  while (generation == generation_ && pages_[index].state == PageState::loading) {
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    watch.check();
  }
  if (generation != generation_ || pages_[index].state != PageState::ready) co_return QString();
  co_return pages_[index].path;
}

void AttachmentViewerModel::share(const QList<int>& indices, const QString& way, const QUrl& folder) {
  // A refused second call emits nothing; the shareFinished that follows belongs to the share
  // already running.
  if (sharing_) return;
  std::vector<int> chosen;
  for (const int index : indices) {
    if (index >= 0 && index < static_cast<int>(pages_.size())) chosen.push_back(index);
  }
  // Sorted because unique removes neighbouring duplicates only. With four pages, 3, 0, 3, 9 loses
  // the 9 above and ends as 0, 3.
  std::sort(chosen.begin(), chosen.end());
  chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
  if (chosen.empty()) return;
  sharing_ = true;
  emit sharingChanged();
  const QString standIn = shareSheetStandIn();
  const QString target = !standIn.isEmpty() ? standIn : folder.isLocalFile() ? folder.toLocalFile() : QString();
  const bool email = standIn.isEmpty() && way == QLatin1String("email");
  const LifeWatch watch = lifetime_.watch();
  startOwned(watch, [this, chosen, target, email, watch]() -> QCoro::Task<> {
    bool ok = false;
    try {
      std::vector<ShareFile> files;
      for (const int index : chosen) {
        const QString path = co_await copyOf(index);
        watch.check();
        // One missing copy ends the whole share. Nothing has been handed over yet, since the list
        // is completed before the composer or the folder gets it.
        if (path.isEmpty()) throw std::runtime_error("Missing attachment");
        const std::filesystem::path copy = path.toStdString();
        files.push_back({copy, copy.filename().string()});
      }
      if (email) {
        ok = composeEmailWith(files);
      } else if (!target.isEmpty()) {
        QFuture<bool> copying = QtConcurrent::run(&filePool_.pool(), copyFilesInto, files, std::filesystem::path(target.toStdString()));
        ok = co_await copying;
      }
    } catch (const std::exception& e) {
      qWarning().noquote() << "voma viewer: files could not be shared:" << e.what();
    }
    watch.check();
    // Cleared on success and failure alike, and before shareFinished, so that a handler of that
    // signal can start another share.
    sharing_ = false;
    emit sharingChanged();
    emit shareFinished(ok);
  });
}

double AttachmentViewerModel::maxScale(QSizeF picture, QSizeF viewport, double insetTop, double insetBottom) {
  return previewMaxScale({picture.width(), picture.height()}, {viewport.width(), viewport.height()}, insetTop,
                         insetBottom);
}

}  // namespace voma
