/*
 * Supplies an attachment thumbnail with either a picture address or an icon and tint taken from
 * the name and mime type. Once QML has set the properties, a picked picture is shown from its own
 * path, while a stored one is first materialized by a task. Plain copies are counted by path in
 * one table shared by all sources, so a source holds its copy while showing it and releases it on
 * destruction.
 */
#include "features/compose/attach_face.h"

#include <QDebug>
#include <filesystem>

#include "domain/attach/attach_kind.h"
#include "domain/attach/copy_refs.h"
#include "domain/platform/private_temp.h"
#include "features/shell/voma_scope.h"
#include "state/app_state.h"
#include "state/ledger/book_ledger.h"
#include "state/owned_task.h"

namespace voma {
namespace {

CopyRefs& copyRefs() {
  static CopyRefs refs;  // UI thread only
  return refs;
}

}  // namespace

void holdAttachCopy(const std::string& path) { copyRefs().take(path); }

// The file is removed only when giveBack returns true, so each call must match one earlier hold.
void releaseAttachCopy(const std::string& path) {
  if (copyRefs().giveBack(path)) removePrivateTemp(path);
}

AttachFaceSource::AttachFaceSource(QObject* parent) : QObject(parent), state_(VomaScope::state()) {}

AttachFaceSource::~AttachFaceSource() {
  // Ended first, so a task still waiting for its copy finds the watch dead and leaves this
  // object's members alone.
  lifetime_.end();
  if (!heldCopy_.empty()) releaseAttachCopy(heldCopy_);
}

int AttachFaceSource::icon() const {
  const AttachKind kind = attachKindOf(mime_.toStdString(), name_.toStdString());
  return static_cast<int>(attachIconOf(kind, name_.toStdString()));
}

QString AttachFaceSource::tint() const {
  const unsigned tint = attachTintOf(attachKindOf(mime_.toStdString(), name_.toStdString()));
  // Eight hex digits with leading zeros keep the alpha pair in place: 0x0f336699 gives
  // "#0f336699". A tint of 0 gives an empty string.
  return tint ? QStringLiteral("#%1").arg(tint, 8, 16, QLatin1Char('0')) : QString();
}

void AttachFaceSource::componentComplete() {
  if (attachKindOf(mime_.toStdString(), name_.toStdString()) != AttachKind::image) return;
  if (!path_.isEmpty()) {
    picture_ = QUrl::fromLocalFile(path_);
    emit pictureChanged();
    return;
  }
  if (fileId_.isEmpty() || bookId_.isEmpty() || !state_) return;
  const TxFile file{fileId_.toStdString(), name_.toStdString(), size_, mime_.toStdString()};
  const LifeWatch watch = lifetime_.watch();
  startOwned(watch, [this, watch, file, state = state_, bookId = bookId_.toStdString()]() -> QCoro::Task<> {
    std::optional<std::filesystem::path> copy;
    try {
      if (state) copy = co_await state->ledger().materializeTxFile(bookId, file);
    } catch (const std::exception& e) {
      qWarning().noquote() << "voma attach: no thumbnail copy:" << e.what();
    }
    // Left the screen meanwhile: the copy is given back untouched by anyone else's hold.
    if (!watch.alive()) {
      // Holding and releasing at once runs the usual count, so the file goes unless another
      // thumbnail still holds it.
      if (copy) {
        holdAttachCopy(copy->string());
        releaseAttachCopy(copy->string());
      }
      co_return;
    }
    if (!copy) co_return;
    heldCopy_ = copy->string();
    holdAttachCopy(heldCopy_);
    picture_ = QUrl::fromLocalFile(QString::fromStdString(heldCopy_));
    emit pictureChanged();
  });
}

}  // namespace voma
