/*
 * Holds the input for one payee in members that the page binds to, and turns it into a stored
 * record only on request. Saving and removing both build a call and hand it to store(), which
 * locks the editor, runs the call and reports the outcome through finished or failed. Pictures
 * take a separate path: a worker reads and shrinks the file, and the bytes come back into the
 * editor as part of the unsaved input.
 */
#include "features/me/payee_editor.h"

#include <QBuffer>
#include <QDateTime>
#include <QDebug>
#include <QImage>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include "features/me/payee_list.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/user_choices.h"
#include "widgets/capped_image.h"

namespace voma {
namespace {

constexpr int kPayeeImageCap = 1600;

// The picture as JPEG of quality 85, or none when the file is no picture.
std::optional<std::string> payeeImageBytes(const QString& path) {
  const std::optional<QImage> image = readCappedImage(path, kPayeeImageCap);
  if (!image) return std::nullopt;
  QByteArray bytes;
  // The buffer writes straight into bytes and must be open for writing before the image is saved
  // to it.
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image->save(&buffer, "JPEG", 85)) return std::nullopt;
  return bytes.toStdString();
}

// Read on a worker: a large photo takes a while to decode and shrink.
QCoro::Task<std::optional<std::string>> readPayeeImage(QString path) {
  // The path is a parameter by value, so the coroutine keeps its own copy while it waits for the
  // worker.
  co_return co_await QtConcurrent::run(payeeImageBytes, path);
}

// True when the call went through; a failure is logged and reported by the caller.
QCoro::Task<bool> payeeCallWorked(std::function<QCoro::Task<>()> call) {
  // The call is made inside the try as well as awaited there, so an exception thrown before the
  // first suspension also ends as false.
  try {
    co_await call();
    co_return true;
  } catch (const std::exception& e) {
    qWarning().noquote() << "voma payees: the change was not stored:" << e.what();
    co_return false;
  }
}

}  // namespace

ReimbursePayeeEditor::ReimbursePayeeEditor(QObject* parent) : QObject(parent) {
  // A new payee's id comes from the clock in milliseconds, for example "payee-1700000000000".
  // load() replaces it with the stored id when it finds the payee.
  id_ = "payee-" + std::to_string(QDateTime::currentMSecsSinceEpoch());
  // The state is looked up when the call runs, not when the editor is made. A missing state
  // throws, which payeeCallWorked() turns into the ordinary failure notice.
  calls_.save = [](ReimbursePayee payee) -> QCoro::Task<> {
    QPointer<AppState> state(VomaScope::state());
    if (!state) throw std::runtime_error("no state");
    co_await state->choices().saveReimbursePayee(std::move(payee));
  };
  calls_.remove = [](std::string id) -> QCoro::Task<> {
    QPointer<AppState> state(VomaScope::state());
    if (!state) throw std::runtime_error("no state");
    co_await state->choices().deleteReimbursePayee(std::move(id));
  };
}

void ReimbursePayeeEditor::load(const QString& payeeId) {
  const AppState* state = VomaScope::state();
  // An empty id, a missing state or an id that is not stored all give none; the editor then stays
  // a new payee with its fields untouched.
  const std::optional<ReimbursePayee> found =
      state && !payeeId.isEmpty() ? state->choices().reimbursePayee(payeeId.toStdString()) : std::nullopt;
  if (found) {
    id_ = found->id;
    isNew_ = false;
    institution_ = QString::fromStdString(found->institution);
    name_ = QString::fromStdString(found->name);
    account_ = QString::fromStdString(found->account);
    note_ = QString::fromStdString(found->note);
    image_ = found->image;
  }
  emit changed();
}

QString ReimbursePayeeEditor::imageUrl() const { return ReimbursePayeeList::imageUrlOf(image_); }

// Any language other than Chinese and Russian gets the English text.
QString ReimbursePayeeEditor::text(const char* en, const char* ru, const char* zh) const {
  const QString code = languageCodeOf(localeName_);
  return QString::fromUtf8(code == QLatin1String("zh") ? zh : code == QLatin1String("ru") ? ru : en);
}

ReimbursePayee ReimbursePayeeEditor::payee() const {
  ReimbursePayee payee;
  payee.id = id_;
  payee.institution = institution_.trimmed().toStdString();
  payee.name = name_.trimmed().toStdString();
  payee.account = account_.trimmed().toStdString();
  payee.note = note_.trimmed().toStdString();
  payee.image = image_;
  return payee;
}

void ReimbursePayeeEditor::save() {
  if (saving_) return;
  ReimbursePayee made = payee();
  // payee() has already trimmed the fields, so an institution of spaces only counts as empty.
  // Account, note and picture may be missing.
  if (made.institution.empty() || made.name.empty()) {
    emit failed(text("Enter the receiving institution and payee name", "Укажите организацию-получателя и имя",
                     "请填写收款机构和收款姓名"));
    return;
  }
  // The call owns copies of the save function and of the payee, so edits made while it runs do not
  // change what is stored.
  std::function<QCoro::Task<>()> call = [save = calls_.save, made = std::move(made)] { return save(made); };
  store(std::move(call), text("The reimbursement account was not saved. Try again.",
                              "Счёт для возмещения не сохранён. Попробуйте снова.", "报销账户没有保存，请再试一次。"));
}

void ReimbursePayeeEditor::remove() {
  // A new payee has nothing stored to delete, and a change already running must end first.
  if (isNew_ || saving_) return;
  std::function<QCoro::Task<>()> call = [remove = calls_.remove, id = id_] { return remove(id); };
  store(std::move(call), text("The reimbursement account was not deleted. Try again.",
                              "Счёт для возмещения не удалён. Попробуйте снова.", "报销账户没有删除，请再试一次。"));
}

// saving_ is set before the call starts, so a second tap on save or remove returns early. After
// success it stays set, because the page is closing; only a failure clears it, before the notice
// goes out.
void ReimbursePayeeEditor::store(std::function<QCoro::Task<>()> call, const QString& failure) {
  saving_ = true;
  emit changed();
  // The editor is the context of the connection, so the callback does not run once the editor is
  // destroyed.
  QCoro::connect(payeeCallWorked(std::move(call)), this, [this, failure](bool worked) {
    if (worked) {
      emit finished();
      return;
    }
    saving_ = false;
    emit changed();
    emit failed(failure);
  });
}

void ReimbursePayeeEditor::pickImage(const QString& path) {
  QCoro::connect(readPayeeImage(path), this, [this](std::optional<std::string> bytes) {
    if (!bytes) return;
    image_ = std::move(bytes);
    emit changed();
  });
}

void ReimbursePayeeEditor::removeImage() {
  image_.reset();
  emit changed();
}

}  // namespace voma
