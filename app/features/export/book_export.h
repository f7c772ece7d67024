#pragma once
// The export page of one book: the range with its presets, the four filters, the
// two switches, and the run (book_export_run.cpp) that syncs a cloud book first,
// collects the rows and files, builds the workbook on a worker of its own and
// writes it where the user chose. The page asks the run's questions and shows its
// progress; every answer comes back through answer() and saveTo().
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <atomic>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "domain/common/lifetime.h"
#include "domain/export/export_pick.h"
#include "domain/export/export_ranges.h"
#include "domain/export/xlsx_model.h"
#include "state/sync_status.h"

class QThreadPool;

namespace voma {

class AppState;
class StateFollower;

class BookExport : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  // Empty: the open book.
  Q_PROPERTY(QString bookId READ bookId WRITE setBookId NOTIFY changed)
  Q_PROPERTY(QString rangeText READ rangeText NOTIFY changed)
  // 0 year, 1 month, 2 week, 3 custom.
  Q_PROPERTY(int preset READ preset NOTIFY changed)
  // The range's first and last day for the day picker, each at local noon: a
  // QDate reaches QML as the start of its day in UTC, the day before west of it.
  Q_PROPERTY(QDateTime firstDay READ firstDayAtNoon NOTIFY changed)
  Q_PROPERTY(QDateTime lastDay READ lastDayAtNoon NOTIFY changed)
  // The four filter rows' values, in the order expense, income, account, member.
  Q_PROPERTY(QStringList filterValues READ filterValues NOTIFY changed)
  // The export's own texts the page shows (exportAttachments, exportAttachmentsHint).
  Q_PROPERTY(QVariantMap labels READ labels NOTIFY changed)
  Q_PROPERTY(bool images READ images WRITE setImages NOTIFY changed)
  Q_PROPERTY(bool attachments READ attachments WRITE setAttachments NOTIFY changed)
  Q_PROPERTY(bool running READ running NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  Q_PROPERTY(bool syncing READ syncing NOTIFY changed)
  Q_PROPERTY(bool progressShown READ progressShown NOTIFY changed)
  Q_PROPERTY(QString stageLabel READ stageLabel NOTIFY changed)
  // -1 while the progress is not known.
  Q_PROPERTY(double progress READ progress NOTIFY changed)

 public:
  enum class Filter { expense, income, account, member };
  Q_ENUM(Filter)

  explicit BookExport(QObject* parent = nullptr);
  ~BookExport() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  QString bookId() const { return bookId_; }
  void setBookId(const QString& id);
  QString rangeText() const;
  int preset() const { return preset_; }
  QDate firstDay() const;
  QDate lastDay() const;
  QDateTime firstDayAtNoon() const;
  QDateTime lastDayAtNoon() const;
  QStringList filterValues() const;
  QVariantMap labels() const;
  bool images() const { return images_; }
  void setImages(bool on);
  bool attachments() const { return attachments_; }
  void setAttachments(bool on);
  bool running() const { return running_; }
  bool busy() const { return busy_; }
  bool syncing() const { return syncing_; }
  bool progressShown() const { return progressShown_; }
  QString stageLabel() const { return stageLabel_; }
  double progress() const { return progress_.value_or(-1); }

  ExportRange range() const { return range_; }
  // Year, month and week take the current local time.
  Q_INVOKABLE void setPreset(int preset);
  void setCustomRange(const QDate& first, const QDate& last);
  // The days the picker chose, each any time on its local day.
  Q_INVOKABLE void setCustomDays(const QDateTime& first, const QDateTime& last);

  // What a filter offers, built afresh from the state.
  std::vector<ExportPickGroup> groupsOf(Filter filter) const;
  // The explicit set, or every offered id.
  ExportIdSet effectiveSelection(Filter filter) const;
  // From then on the filter holds exactly this set, even when it is every id.
  void choose(Filter filter, ExportIdSet ids);

  // How the run syncs a cloud book first; the state's sync unless replaced.
  using SyncRunner = std::function<QCoro::Task<SyncRunOutcome>(std::string bookId)>;
  void setSyncRunner(SyncRunner runner) { syncRunner_ = std::move(runner); }

  // Shows a stage of a run without running one, for the shots program.
  void previewStage(const QString& label, double progress);

  // The Export button; a second press while a run is going does nothing.
  Q_INVOKABLE void startExport();
  // The answer to the open question (the sync failure or the large export).
  Q_INVOKABLE void answer(bool yes);
  // The save dialog's path (a file URL or a local path); empty when it was cancelled.
  Q_INVOKABLE void saveTo(const QString& target);
  // Ends the run without a file.
  Q_INVOKABLE void cancelRun();

 signals:
  void changed();
  // "sync" or "large", with the question's text and its confirming button.
  void question(const QString& kind, const QString& text, const QString& confirmText);
  void saveAsked(const QString& suggestedName);
  // A short message; kind "success" or "failure" or "info".
  void message(const QString& text, const QString& kind);

 private:
  // --- the run (book_export_run.cpp) -----------------------------------------
  QCoro::Task<> exportNow(LifeWatch run);
  QCoro::Task<bool> syncFirst(LifeWatch run);
  QCoro::Task<bool> ask(LifeWatch run, QString kind, QString text, QString confirmText);
  QCoro::Task<std::string> generateWorkbook(LifeWatch run, std::vector<XlsxSheet> sheets, QString label);
  QCoro::Task<bool> writeWorkbook(LifeWatch run, std::string bytes, QString path);
  void stage(const QString& label, std::optional<double> progress);
  // The run waits here for the user's answer (answer(), saveTo()); it goes on at
  // once when the answer came while the question was being asked.
  auto userReply() {
    struct Awaiter {
      BookExport* page;
      bool await_ready() const noexcept { return page->replied_; }
      void await_suspend(std::coroutine_handle<> waiter) noexcept { page->replyWaiter_ = waiter; }
      void await_resume() const noexcept {}
    };
    return Awaiter{this};
  }
  void reply();
  void endRun();

  void rebuild();
  // The page's book, or the open book when the page was given none.
  std::string book() const;

  Lifetime life_;
  std::coroutine_handle<> replyWaiter_;
  bool replied_ = false;
  bool replyYes_ = false;
  QString replyPath_;
  std::unique_ptr<Lifetime> runLife_;
  std::shared_ptr<std::atomic<bool>> workerStop_;
  std::unique_ptr<QThreadPool> pool_;
  std::unique_ptr<StateFollower> follower_;
  SyncRunner syncRunner_;
  QString localeName_ = QStringLiteral("en");
  QString bookId_;
  ExportRange range_;
  int preset_ = 1;
  std::optional<ExportIdSet> selections_[4];
  bool images_ = false;
  bool attachments_ = false;
  bool running_ = false;
  bool busy_ = false;
  bool syncing_ = false;
  bool progressShown_ = false;
  QString stageLabel_;
  std::optional<double> progress_;
  QStringList filterValues_;
};

}  // namespace voma
