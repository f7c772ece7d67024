#pragma once
// One approval document of the open book as its page shows it, and the page's
// actions on it. The page is read-only, edits a returned document this member
// may act on (filled from the document once), or acts on the current step of a
// pending one. While an action runs the page keeps showing the document as it
// was when the action started, and every further tap is ignored: one tap, one call.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "domain/access/book_doc.h"
#include "domain/common/lifetime.h"
#include "domain/docs/doc_flow.h"
#include "features/docs/doc_account_rows.h"
#include "state/docs/doc_file_seal.h"

namespace voma {

class AppState;
class StateFollower;
struct AppLocalizations;

class DocDetailModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  Q_PROPERTY(QString docId READ docId WRITE setDocId NOTIFY changed)
  // Above 0 the pager's cooldown blocks every action.
  Q_PROPERTY(int cooldown READ cooldown WRITE setCooldown NOTIFY changed)
  // Set by the pager: a successful action hands over (`completed`) instead of closing.
  Q_PROPERTY(bool paged READ paged WRITE setPaged NOTIFY changed)
  Q_PROPERTY(bool dark READ dark WRITE setDark NOTIFY changed)
  // Everything shown: found, title, headTitle, status, applicant*, mode, code,
  // amountText, amountColor, timeText, category{}, accounts[], payOut{}, fees[],
  // reimburse, payee{}, flowTitle, timeline[], files[], actions{}.
  Q_PROPERTY(QVariantMap view READ view NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
  // Busy, rejecting or cooling down: every action button is off.
  Q_PROPERTY(bool blocked READ blocked NOTIFY changed)
  Q_PROPERTY(QString noteText READ noteText WRITE setNoteText NOTIFY changed)
  Q_PROPERTY(QString reasonText READ reasonText WRITE setReasonText NOTIFY changed)
  Q_PROPERTY(QString amountExpr READ amountExpr WRITE setAmountExpr NOTIFY changed)
  Q_PROPERTY(QString payOutExpr READ payOutExpr WRITE setPayOutExpr NOTIFY changed)
  Q_PROPERTY(int noteFileCount READ noteFileCount NOTIFY changed)

 public:
  explicit DocDetailModel(QObject* parent = nullptr);
  ~DocDetailModel() override;

  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& name);
  QString docId() const { return QString::fromStdString(docId_); }
  void setDocId(const QString& id);
  int cooldown() const { return cooldown_; }
  void setCooldown(int cooldown);
  bool paged() const { return paged_; }
  void setPaged(bool paged);
  bool dark() const { return dark_; }
  void setDark(bool dark);
  QVariantMap view() const { return view_; }
  bool busy() const { return busy_; }
  bool blocked() const { return busy_ || rejecting_ || resting_ || cooldown_ > 0; }
  QString noteText() const { return noteText_; }
  void setNoteText(const QString& text);
  QString reasonText() const { return reasonText_; }
  void setReasonText(const QString& text);
  QString amountExpr() const { return amountExpr_; }
  void setAmountExpr(const QString& text);
  QString payOutExpr() const { return payOutExpr_; }
  void setPayOutExpr(const QString& text);
  int noteFileCount() const { return static_cast<int>(noteFiles_.size()); }

  // The accounts a picker row offers: {id, title, icon, color}.
  Q_INVOKABLE QVariantList offeredAccounts(const QString& list) const;
  Q_INVOKABLE void pickAccount(bool toSide, const QString& accountId);
  Q_INVOKABLE void pickCategory(const QString& categoryId);
  // The amount pickers' answers, in minor units of the shown currency.
  Q_INVOKABLE void setAmountUnits(qint64 units);
  Q_INVOKABLE void setPayOutUnits(qint64 units);
  Q_INVOKABLE void pickHappenedAt(qint64 msSinceEpoch);
  Q_INVOKABLE void addNoteFile(const QString& pathOrUrl);
  Q_INVOKABLE void addDocFile(const QString& pathOrUrl);
  Q_INVOKABLE void removeDocFile(int index);

  // The filled button of the action row: approve, mark prepared, dunning done,
  // cashier confirm or resubmit; the outlined one voids (a returned document).
  Q_INVOKABLE void runFilled();
  Q_INVOKABLE void voidDoc();
  // The reject dialog: false when it may not open now; the pick or the cancel ends it.
  Q_INVOKABLE bool beginReject();
  // False with a notice while the reason is blank: the dialog stays.
  Q_INVOKABLE bool reject(const QString& reason, const QStringList& paths);
  Q_INVOKABLE void cancelReject();


 signals:
  void changed();
  // A short bottom message.
  void notice(const QString& text);
  // A failure notice inside the reject dialog.
  void rejectNotice(const QString& text);
  void closeRequested();
  // In the pager: the document is done here; the pager moves on.
  void completed();
  // In the pager: a gated action runs (true) or ended (false).
  void busyReported(bool busy);

 private:
  struct ActOptions {
    bool approval = false;
    std::vector<TxFile> extraFresh;
    bool keepPageNote = false;
    bool pop = true;
    std::optional<std::vector<PickedDocFile>> source;
  };
  using DocCall = std::function<bool(AppState&, const std::vector<TxFile>&)>;
  static ActOptions approvalOptions();
  // An action on a returned document: no note files; `stored` were stored for it before.
  static ActOptions withoutNote(std::vector<TxFile> stored);
  static ActOptions rejectOptions(bool approval, std::vector<PickedDocFile> files);

  void rebuild();
  void seed(const BookDoc& doc);
  void fillDefaults(const AppState& state, const BookDoc& doc);
  void fillPayEstimate(const AppState& state, const BookDoc& doc, DocPageMode mode);
  QVariantMap buildView(const AppState& state, const BookDoc& doc, DocPageMode mode) const;
  QVariantList accountRowsView(const AppState& state, const AppLocalizations& t, const BookDoc& doc,
                               DocPageMode mode) const;
  QVariantMap categoryView(const AppState& state, const AppLocalizations& t, const BookDoc& doc, DocPageMode mode) const;
  QVariantMap payOutView(const AppState& state, const BookDoc& doc, DocPageMode mode) const;
  QVariantList timelineView(const AppState& state, const BookDoc& doc) const;
  QVariantMap actionsView(const AppState& state, const BookDoc& doc, DocPageMode mode) const;
  std::optional<BookDoc> shownDoc(const AppState& state) const;
  bool shownMayAct(const AppState& state, const BookDoc& doc) const;
  DocPageChoice choice() const { return {payFrom_, to_, seeded_}; }
  const AppLocalizations& texts() const;

  void start(std::function<QCoro::Task<>()> work);
  bool approvalLikeReject() const;
  // Freezes the page and marks it busy; false when an action runs or the cooldown blocks it.
  bool beginAct(bool gated);
  // The actions' checks on the tap; true when the action began.
  bool beginStep(DocStepType type);
  bool beginCashier();
  bool beginResubmit();
  bool beginVoid();
  // Stores the returned document's files, then resubmits it.
  QCoro::Task<> resubmitStored();
  // The rest of an action begun with beginAct, with the call and options kept in
  // `call_` and `options_` (one action runs at a time; coroutines take no closures).
  QCoro::Task<> runAct();
  void endAct(bool gated);
  void rest();

  Lifetime lifetime_;
  std::unique_ptr<StateFollower> follower_;
  QString localeName_ = QStringLiteral("en");
  std::string docId_;
  int cooldown_ = 0;
  bool paged_ = false;
  bool dark_ = false;
  QVariantMap view_;

  bool busy_ = false;
  bool rejecting_ = false;
  // For a second after an action, the next step's button ignores the second tap
  // of a double tap (an action without files can end before that tap arrives).
  bool resting_ = false;
  DocCall call_;
  ActOptions options_;
  DocRevision revision_;
  std::optional<BookDoc> frozenDoc_;
  bool frozenMayAct_ = false;

  std::optional<std::string> payFrom_;
  std::optional<std::string> to_;
  std::optional<std::string> estimatedFor_;
  bool estimated_ = false;
  QString amountExpr_;
  QString payOutExpr_;
  QString reasonText_;
  QString noteText_;
  std::vector<PickedDocFile> noteFiles_;
  std::vector<PickedDocFile> docFiles_;
  std::optional<std::string> editedCategory_;
  std::optional<TimePoint> editedTime_;
  bool seeded_ = false;
};

}  // namespace voma
