// The export run of the export page: sync, select, ask, collect, build, save.
#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTimer>
#include <QDebug>
#include <QSaveFile>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

#include "domain/export/export_file_name.h"
#include "domain/export/export_progress.h"
#include "domain/export/xlsx_writer.h"
#include "features/export/book_export.h"
#include "features/export/export_groups.h"
#include "features/export/export_sheets.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "l10n/export_labels.h"
#include "state/app_state.h"
#include "state/ledger/book_ledger.h"
#include "state/pending.h"

namespace voma {
namespace {

// The worker saw the run end: the workbook is not wanted any more.
struct WorkbookAbandoned {};

// The worker's result, with a failure carried as data: QtConcurrent hands on only exceptions
// derived from QException under their own type, and generateWorkbook() has to tell an abandoned
// build from a failed one.
struct Built {
  std::string bytes;
  std::exception_ptr error;
};

QString failedText(const AppLocalizations& t) {
  return t.pick(QStringLiteral("Export failed"), QStringLiteral("Не удалось экспортировать"), QStringLiteral("导出失败"));
}

// Matches on the id. The result is a copy, so it does not depend on the list of books staying
// unchanged while a run is suspended.
std::optional<Book> bookNamed(const AppState& state, const std::string& id) {
  for (const Book& book : state.books) {
    if (book.id == id) return book;
  }
  return std::nullopt;
}

}  // namespace

void BookExport::startExport() {
  if (running_) return;
  running_ = true;
  // stage() refuses to move the bar back, so a value left from before would hold up the new run's
  // progress.
  progress_.reset();
  runLife_ = std::make_unique<Lifetime>();
  emit changed();
  // Two watches, because the page and the run can end separately: after a cancel the page is alive
  // and this run is not. Both are taken by value, so they can be asked even when the page is gone.
  const LifeWatch page = life_.watch();
  const LifeWatch run = runLife_->watch();
  Pending::start([this, page, run]() -> QCoro::Task<> {
    try {
      QCoro::Task<> exporting = exportNow(run);
      co_await std::move(exporting);
    } catch (const OwnerGone&) {
      // The page went away or the user cancelled: no file and no message.
    }
    // A cancelled run was ended by cancelRun; a new one may be going by now.
    if (page.alive() && run.alive()) endRun();
  });
}

void BookExport::cancelRun() {
  if (!running_) return;
  // The flag reaches a worker in the middle of a build; ending runLife_ makes the next run.check()
  // throw. Both come before the waiter is resumed, or the run would take the wake-up for an
  // answer.
  if (workerStop_) *workerStop_ = true;
  runLife_.reset();
  endRun();
  // A run waiting for an answer unwinds now.
  if (auto waiter = std::exchange(replyWaiter_, {})) waiter.resume();
}

// Shared by a run that came to its end and a cancelled one. The stage label stays; the page is
// told to hide the progress by progressShown_.
void BookExport::endRun() {
  running_ = busy_ = syncing_ = progressShown_ = false;
  progress_.reset();
  emit changed();
}

void BookExport::answer(bool yes) {
  // Stored before reply(), which may run the waiting coroutine on the spot.
  replyYes_ = yes;
  reply();
}

void BookExport::saveTo(const QString& target) {
  const QUrl url(target);
  replyPath_ = url.isLocalFile() ? url.toLocalFile() : target;
  reply();
}

void BookExport::reply() {
  replied_ = true;
  // The handle is cleared before the resume, not after: answering the sync question can carry the
  // run straight on to the large-file question, which stores a new handle that must survive.
  if (auto waiter = std::exchange(replyWaiter_, {})) waiter.resume();
}

void BookExport::previewStage(const QString& label, double progress) {
  busy_ = progressShown_ = true;
  stage(label, progress);
}

// Moves the bar forward only: with 0.5 shown, 0.4 changes just the label, and 1.7 is cut to 1.0.
// No progress value leaves the bar alone. A caller that wants to start over sets progress_ itself
// first.
void BookExport::stage(const QString& label, std::optional<double> progress) {
  if (progress) {
    const double now = std::clamp(*progress, 0.0, 1.0);
    if (now >= progress_.value_or(0)) progress_ = now;
  }
  stageLabel_ = label;
  emit changed();
}

QCoro::Task<bool> BookExport::ask(LifeWatch run, QString kind, QString text, QString confirmText) {
  // Cleared before the signal, since a slot may call answer() while it is being emitted; clearing
  // afterwards would lose that reply and leave the run waiting.
  replied_ = replyYes_ = false;
  emit question(kind, text, confirmText);
  co_await userReply();
  // cancelRun() and the destructor also resume the waiter, without any answer, so replyYes_ counts
  // only once the run is known to be alive.
  run.check();
  co_return replyYes_;
}

// True means the export may go on: the book is local or not found, the sync succeeded, or the user
// accepts the data on the device after a failure.
QCoro::Task<bool> BookExport::syncFirst(LifeWatch run) {
  AppState* state = VomaScope::state();
  const std::string id = book();
  const std::optional<Book> book = state ? bookNamed(*state, id) : std::nullopt;
  if (!book || book->mode == BookMode::local) co_return true;
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  busy_ = syncing_ = true;
  // With no value, progress() reports -1, an unknown length.
  progress_.reset();
  progressShown_ = true;
  stage(t.pick(QStringLiteral("Syncing"), QStringLiteral("Синхронизация"), QStringLiteral("正在同步")), std::nullopt);
  // A failure is only noted here and the question asked after the try block, because C++ does not
  // allow co_await inside a catch handler.
  bool failed = false;
  try {
    QCoro::Task<SyncRunOutcome> syncing = syncRunner_ ? syncRunner_(id) : state->syncBook(id);
    const SyncRunOutcome outcome = co_await std::move(syncing);
    failed = outcome.status.has_value() || outcome.removed;
  } catch (const std::exception& error) {
    qWarning().noquote() << "export sync failed:" << error.what();
    failed = true;
  }
  run.check();
  busy_ = syncing_ = false;
  // After a good sync the progress stays up, so it does not blink before the rows are collected;
  // after a failure it makes way for the question.
  if (failed) progressShown_ = false;
  emit changed();
  if (!failed) co_return true;
  QCoro::Task<bool> asking =
      ask(run, QStringLiteral("sync"),
          t.pick(QStringLiteral("Sync failed. Export with the data on this device?"),
                 QStringLiteral("Синхронизация не удалась. Экспортировать данные с этого устройства?"),
                 QStringLiteral("同步失败，是否用本机数据继续导出？")),
          t.pick(QStringLiteral("Export anyway"), QStringLiteral("Всё равно экспортировать"), QStringLiteral("继续导出")));
  co_return co_await std::move(asking);
}

// Each early co_return ends the run without a file, and startExport() then resets the flags. From
// the collecting on, failures become a message here, while the end of the run passes through to
// startExport() as OwnerGone.
QCoro::Task<> BookExport::exportNow(LifeWatch run) {
  QCoro::Task<bool> syncing = syncFirst(run);
  if (!co_await std::move(syncing)) co_return;
  AppState* state = VomaScope::state();
  if (!state) co_return;
  const std::string id = book();
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  const ExportLabels& texts = exportLabelsFor(localeName_);

  BookExportFilter filter;
  filter.from = range_.start;
  filter.to = range_.end;
  filter.expenseCategoryIds = effectiveSelection(Filter::expense);
  filter.incomeCategoryIds = effectiveSelection(Filter::income);
  filter.accountIds = effectiveSelection(Filter::account);
  filter.memberIds = effectiveSelection(Filter::member);
  ExportSplit split = splitExportTxs(state->ledger().bookTx(id), filter);
  if (split.expense.empty() && split.income.empty() && split.transfer.empty()) {
    progressShown_ = false;
    emit changed();
    emit message(t.pick(QStringLiteral("No transactions in this range"), QStringLiteral("В этом диапазоне нет операций"),
                        QStringLiteral("这个范围里没有流水")),
                 QStringLiteral("info"));
    co_return;
  }

  // A copy for the estimate only; the split itself is moved into the collection later.
  std::vector<Tx> joined = split.expense;
  joined.insert(joined.end(), split.income.begin(), split.income.end());
  joined.insert(joined.end(), split.transfer.begin(), split.transfer.end());
  const std::int64_t estimate = estimateBookExportBytes(joined, attachments_, images_);
  // An estimate exactly at the limit does not ask.
  if (estimate > kLargeExportBytes) {
    progressShown_ = false;
    emit changed();
    QCoro::Task<bool> asking = ask(run, QStringLiteral("large"),
                                   texts.exportLargeFile(QString::fromStdString(exportSizeText(estimate))),
                                   texts.exportConfirm);
    if (!co_await std::move(asking)) co_return;
  }

  busy_ = true;
  // Assigned directly, since a sync leaves the progress unknown and the bar has to begin at zero.
  progress_ = 0;
  progressShown_ = true;
  stage(texts.exportPreparingRows, 0);
  try {
    const ExportSheetWords words = exportSheetWords(localeName_);
    ExportCollection collection;
    collection.split = std::move(split);
    collection.attachments = attachments_;
    collection.images = images_;
    collection.labels = exportRowLabels(*state, words.hiddenAccount);
    collection.words = words;
    collection.texts = texts;
    collection.owner = run;
    collection.readFile = [state, id](TxFile file, std::function<void()> onDownload) {
      return state->ledger().readTxFileBytes(id, file.id, file, std::move(onDownload));
    };
    collection.stage = [this](const QString& label, std::optional<double> progress) { stage(label, progress); };
    QCoro::Task<std::vector<XlsxSheet>> collecting = collectExportSheets(std::move(collection));
    std::vector<XlsxSheet> sheets = co_await std::move(collecting);

    stage(texts.exportGenerating, kExportCollectedShare);
    QCoro::Task<std::string> building = generateWorkbook(run, std::move(sheets), texts.exportGenerating);
    std::string workbook = co_await std::move(building);

    stage(texts.exportGenerated, 1.0);
    // One frame with the full bar before the dialog goes.
    co_await QCoro::sleepFor(std::chrono::milliseconds(16));
    run.check();
    progressShown_ = false;
    emit changed();

    // Looked up again because the list may have changed during the waits. The name is copied into
    // base before the next wait, so the pointer is not used after it.
    const Book* book = nullptr;
    for (const Book& each : state->books) {
      if (each.id == id) book = &each;
    }
    const std::string base =
        book ? book->name
             : t.pick(QStringLiteral("Export ledger"), QStringLiteral("Экспорт книги"), QStringLiteral("导出账本"))
                   .toStdString();
    // Both are reset before the signal, so that neither an earlier reply nor an earlier path
    // passes for this dialog's answer.
    replied_ = false;
    replyPath_.clear();
    emit saveAsked(QString::fromStdString(exportFileName(base, range_)));
    co_await userReply();
    run.check();
    if (replyPath_.isEmpty()) co_return;

    QCoro::Task<bool> writing = writeWorkbook(run, std::move(workbook), replyPath_);
    // Thrown so that a failed write ends in the same message as other failures.
    if (!co_await std::move(writing)) throw std::runtime_error("the workbook could not be written");
    emit message(t.pick(QStringLiteral("Exported"), QStringLiteral("Экспорт выполнен"), QStringLiteral("已导出")),
                 QStringLiteral("success"));
  } catch (const ExportFileFailure& failure) {
    qWarning().noquote() << "export failed:" << failure.what();
    // Throws out of the handler when the run has ended, so a cancelled export shows no failure
    // message.
    run.check();
    progressShown_ = false;
    emit message(texts.exportFileUnavailable(QString::fromStdString(failure.fileName)), QStringLiteral("failure"));
  } catch (const std::exception& error) {
    qWarning().noquote() << "export failed:" << error.what();
    run.check();
    progressShown_ = false;
    emit message(failedText(t), QStringLiteral("failure"));
  }
}

QCoro::Task<std::string> BookExport::generateWorkbook(LifeWatch run, std::vector<XlsxSheet> sheets, QString label) {
  // A fresh flag for each build. The worker keeps its own share, so a later run can replace
  // workerStop_ while the old worker still reads the flag that stops it.
  workerStop_ = std::make_shared<std::atomic<bool>>(false);
  auto reported = std::make_shared<std::atomic<int>>(-1);
  auto stop = workerStop_;
  // The worker captures nothing of the page, only the sheets and the two shared atomics.
  QFuture<Built> building = QtConcurrent::run(pool_.get(), [sheets = std::move(sheets), reported, stop]() {
    Built built;
    try {
      built.bytes = buildXlsx(sheets, [&](double p) {
        // The stop is noticed only when the writer reports progress; the exception is the way out
        // of buildXlsx().
        if (*stop) throw WorkbookAbandoned();
        const int percent = static_cast<int>(std::floor(p * 100));
        if (percent != reported->load()) reported->store(percent);
      });
    } catch (...) {
      built.error = std::current_exception();
    }
    return built;
  });
  // The worker only records how far it got; the page reads it as it repaints.
  QTimer relay;
  // At most 25 repaints a second, however often the writer reports.
  relay.setInterval(40);
  // Naming the page as context cuts the connection when it is destroyed, though the timer lives on
  // in the suspended coroutine. Until the first report the value is -1 and nothing is shown.
  QObject::connect(&relay, &QTimer::timeout, this, [this, reported, label] {
    const int percent = reported->load();
    if (percent >= 0) stage(label, exportBuildingProgress(percent / 100.0));
  });
  relay.start();
  Built built = co_await std::move(building);
  run.check();
  relay.stop();
  if (built.error) {
    try {
      std::rethrow_exception(built.error);
    } catch (const WorkbookAbandoned&) {
      // Turned into the same signal as a failed run.check(), so it ends silently.
      throw OwnerGone();
    } catch (const std::exception& error) {
      throw std::runtime_error(std::string("Workbook generation failed: ") + error.what());
    }
  }
  co_return std::move(built.bytes);
}

QCoro::Task<bool> BookExport::writeWorkbook(LifeWatch run, std::string bytes, QString path) {
  // Written beside the target under a temporary name and renamed into place, so a
  // failed write leaves neither a partial file nor a damaged earlier one.
  QFuture<bool> writing = QtConcurrent::run(pool_.get(), [bytes = std::move(bytes), path] {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Returning without commit() discards the temporary file, so a short write leaves the target
    // untouched.
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) return false;
    return file.commit();
  });
  const bool written = co_await std::move(writing);
  run.check();
  co_return written;
}

}  // namespace voma
