#pragma once
// The entry sheet's state and decisions: what a new entry starts with, what the
// keys and pickers change, and the save — checks in a fixed order, attachments
// stored first and removed again when the save does not go through, the entry
// handed to the state, a directly posted transfer's fees posted after it, the
// saved notice. The QML page only lays it out and animates it. One save runs at
// a time; a second request during it answers false and does nothing.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/common/clock.h"
#include "domain/access/book_doc.h"
#include "domain/ai/ai_draft.h"
#include "domain/amounts/compose_last.h"
#include "domain/common/file_work_pool.h"
#include "domain/common/lifetime.h"
#include "domain/records/compose_shortcut.h"
#include "domain/records/tx.h"
#include "features/compose/asset_preview.h"
#include "features/compose/compose_amounts.h"
#include "features/compose/pick_panel_model.h"
#include "features/compose/compose_file.h"
#include "features/compose/shared_file.h"
#include "state/incoming/share_receiver.h"

class QSettings;

namespace voma {

class AppState;
struct AppLocalizations;

// Which picker is open: none, category, account (the from side), toAccount.
enum class ComposePickTarget { none, category, account, toAccount };

class ComposeSheet : public QObject, public ShareReceiver {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool editing READ editing NOTIFY changed)
  Q_PROPERTY(bool restored READ restored NOTIFY changed)
  Q_PROPERTY(int type READ typeIndex NOTIFY changed)
  Q_PROPERTY(QVariantList typeTabs READ typeTabs NOTIFY changed)
  Q_PROPERTY(QString amountText READ amountText NOTIFY changed)
  Q_PROPERTY(QString amountExpr READ amountExpr WRITE setAmountExpr NOTIFY changed)
  Q_PROPERTY(QString formula READ formula NOTIFY changed)
  Q_PROPERTY(bool padEquals READ padEquals NOTIFY changed)
  Q_PROPERTY(QString currency READ currency NOTIFY changed)
  Q_PROPERTY(QString accountId READ accountId NOTIFY changed)
  Q_PROPERTY(QString toAccountId READ toAccountId NOTIFY changed)
  Q_PROPERTY(QString categoryId READ categoryId NOTIFY changed)
  Q_PROPERTY(QString memberId READ memberId NOTIFY changed)
  Q_PROPERTY(QString accountTitle READ accountTitle NOTIFY changed)
  Q_PROPERTY(QString toAccountTitle READ toAccountTitle NOTIFY changed)
  Q_PROPERTY(QString categoryTitle READ categoryTitle NOTIFY changed)
  Q_PROPERTY(bool showCategoryRow READ showCategoryRow NOTIFY changed)
  Q_PROPERTY(bool showMemberRow READ showMemberRow NOTIFY changed)
  Q_PROPERTY(QString memberLabel READ memberLabel NOTIFY changed)
  Q_PROPERTY(QString meLabel READ meLabel NOTIFY changed)
  Q_PROPERTY(bool hasWhen READ hasWhen NOTIFY changed)
  Q_PROPERTY(bool hasTime READ hasTime NOTIFY changed)
  Q_PROPERTY(QDateTime when READ when NOTIFY changed)
  Q_PROPERTY(QString dateLabel READ dateLabel NOTIFY changed)
  Q_PROPERTY(QString note READ note WRITE setNote NOTIFY changed)
  Q_PROPERTY(int pickTarget READ pickTarget NOTIFY changed)
  // The type of the categories the entry offers (0 expense, 1 income, 2 transfer).
  Q_PROPERTY(int categoryType READ categoryTypeIndex NOTIFY changed)
  Q_PROPERTY(bool saving READ saving NOTIFY changed)
  Q_PROPERTY(bool canDelete READ canDelete NOTIFY changed)
  Q_PROPERTY(bool locked READ locked NOTIFY changed)
  Q_PROPERTY(QStringList fileNames READ fileNames NOTIFY changed)
  Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY changed)
  // The amount area: one figure, or two legs of a transfer between currencies.
  Q_PROPERTY(bool cross READ cross NOTIFY changed)
  Q_PROPERTY(int side READ side NOTIFY changed)
  Q_PROPERTY(QString padFormula READ padFormula NOTIFY changed)
  Q_PROPERTY(QString fromCurrencyLabel READ fromCurrencyLabel NOTIFY changed)
  Q_PROPERTY(QString toCurrencyLabel READ toCurrencyLabel NOTIFY changed)
  Q_PROPERTY(QString toAmountText READ toAmountText NOTIFY changed)
  Q_PROPERTY(QString toFormula READ toFormula NOTIFY changed)
  Q_PROPERTY(int rateSide READ rateSide NOTIFY changed)
  Q_PROPERTY(QString fromRateText READ fromRateText NOTIFY changed)
  Q_PROPERTY(QString toRateText READ toRateText NOTIFY changed)
  // An expense or income in a foreign currency: its rate and its value in the base currency.
  Q_PROPERTY(QString rateLine READ rateLine NOTIFY changed)
  Q_PROPERTY(bool feeChip READ feeChip NOTIFY changed)
  Q_PROPERTY(bool feesOn READ feesOn NOTIFY changed)
  Q_PROPERTY(bool showFees READ showFees NOTIFY changed)
  Q_PROPERTY(int feePctSide READ feePctSide NOTIFY changed)
  Q_PROPERTY(QString feeOutText READ feeOutText NOTIFY changed)
  Q_PROPERTY(QString feeInText READ feeInText NOTIFY changed)
  Q_PROPERTY(QString feeOutPctText READ feeOutPctText NOTIFY changed)
  Q_PROPERTY(QString feeInPctText READ feeInPctText NOTIFY changed)
  Q_PROPERTY(QString actualOutText READ actualOutText NOTIFY changed)
  Q_PROPERTY(QString actualInText READ actualInText NOTIFY changed)
  // The accounts of a transfer: balances and their "All" links, and the swap.
  Q_PROPERTY(QString fromBalanceText READ fromBalanceText NOTIFY changed)
  Q_PROPERTY(QString toBalanceText READ toBalanceText NOTIFY changed)
  Q_PROPERTY(bool canFillFrom READ canFillFrom NOTIFY changed)
  Q_PROPERTY(bool canFillTo READ canFillTo NOTIFY changed)
  Q_PROPERTY(bool canSwap READ canSwap NOTIFY changed)
  // The line under the title: the book's visible worth once the entry is saved.
  Q_PROPERTY(QString worthLine READ worthLine NOTIFY changed)
  Q_PROPERTY(QString worthChange READ worthChange NOTIFY changed)
  Q_PROPERTY(bool worthUp READ worthUp NOTIFY changed)
  // Document applications (compose_sheet_docs.cpp): the kind (-1 a plain entry),
  // the corporate flag, the rows' labels and the chosen payee.
  Q_PROPERTY(int docKind READ docKindIndex NOTIFY changed)
  Q_PROPERTY(bool corp READ corp NOTIFY changed)
  Q_PROPERTY(QString docAccountLabel READ docAccountLabel NOTIFY changed)
  Q_PROPERTY(QString payeeLabel READ payeeLabel NOTIFY changed)
  // Shortcuts (compose_sheet_shortcuts.cpp): the list replaces the form while shown.
  Q_PROPERTY(bool showShortcuts READ showShortcuts NOTIFY changed)
  Q_PROPERTY(QVariantList shortcutRows READ shortcutRows NOTIFY changed)
  // Shared files (compose_sheet_share.cpp): the sheet holds files taken from outside
  // and asks before it is left with them.
  Q_PROPERTY(bool holdsSharedFiles READ holdsSharedFiles NOTIFY changed)
  Q_PROPERTY(bool addingFiles READ addingFiles NOTIFY changed)
  Q_PROPERTY(QVariantList attachments READ attachmentList NOTIFY changed)

 public:
  explicit ComposeSheet(QObject* parent = nullptr);
  ~ComposeSheet() override;

  // The state the sheet works on; the process's one state unless a test sets another.
  void setState(AppState* state);

  // --- opening and closing --------------------------------------------------
  // Restores the sheet: an edited entry as it is stored, else the book's last
  // choices where they still hold.
  // With apply, a new entry opens as a document application when the member may file one.
  Q_INVOKABLE void open(const QString& txId = {}, const QString& accountId = {}, bool apply = false);
  // Completes a draft of AI-assisted entry; `postMark` then tells how it went out.
  void openSeed(const AiDraft& draft);
  std::optional<AiPostMark> postMark() const { return postMark_; }
  // The book the sheet belongs to; empty until it opened.
  const std::string& openBookId() const { return openBookId_; }
  // Remembers the choices of a new entry for the next one in this book and lets
  // go of the shared files it took.
  Q_INVOKABLE void close();

  // --- what the form shows --------------------------------------------------
  bool editing() const { return editId_.has_value(); }
  bool restored() const { return restored_; }
  int typeIndex() const { return static_cast<int>(type_); }
  int categoryTypeIndex() const { return static_cast<int>(categoryType()); }
  TxType type() const { return type_; }
  // [{kind, type, doc, label, selected}] of the tabs shown ("quick", "type", "doc", "corporate").
  QVariantList typeTabs() const;
  QString amountText() const;
  QString amountExpr() const { return QString::fromStdString(amounts_.amountExpr()); }
  void setAmountExpr(const QString& expr);
  QString formula() const;
  bool padEquals() const { return amounts_.padEquals(); }
  QString currency() const;
  QString accountId() const { return QString::fromStdString(accountId_.value_or("")); }
  QString toAccountId() const { return QString::fromStdString(toAccountId_.value_or("")); }
  QString categoryId() const { return QString::fromStdString(categoryId_.value_or("")); }
  QString memberId() const { return QString::fromStdString(memberId_.value_or("")); }
  QString accountTitle() const;
  QString toAccountTitle() const;
  QString categoryTitle() const;
  bool showCategoryRow() const { return requiresLeafCategory(); }
  bool showMemberRow() const;
  QString memberLabel() const;
  QString meLabel() const;
  bool hasWhen() const { return when_.has_value(); }
  bool hasTime() const { return hasTime_; }
  QDateTime when() const;
  QString dateLabel() const;
  QString note() const { return note_; }
  void setNote(const QString& note);
  int pickTarget() const { return static_cast<int>(pickTarget_); }
  bool saving() const { return saving_; }
  bool canDelete() const;
  bool locked() const;
  QStringList fileNames() const;
  QString localeName() const { return localeName_; }
  void setLocaleName(const QString& localeName);
  const ComposeAmounts& amounts() const { return amounts_; }

  // --- the amount area (compose_sheet_amounts.cpp) ------------------------------
  bool cross() const { return amounts_.pair().cross; }
  int side() const { return static_cast<int>(amounts_.side()); }
  QString padFormula() const;
  QString fromCurrencyLabel() const;
  QString toCurrencyLabel() const;
  QString toAmountText() const;
  QString toFormula() const;
  int rateSide() const;
  QString fromRateText() const { return rateText(RateSide::from); }
  QString toRateText() const { return rateText(RateSide::to); }
  QString rateLine() const;
  bool feeChip() const { return !editing() && !docKind_ && type_ == TxType::transfer; }
  bool feesOn() const { return amounts_.feesOn(); }
  bool showFees() const { return feeChip() && amounts_.feesOn(); }
  int feePctSide() const;
  QString feeOutText() const { return feeText(FeeSide::out); }
  QString feeInText() const { return feeText(FeeSide::in); }
  QString feeOutPctText() const { return feePctText(FeeSide::out); }
  QString feeInPctText() const { return feePctText(FeeSide::in); }
  QString actualOutText() const;
  QString actualInText() const;
  QString fromBalanceText() const { return balanceText(accountId_); }
  QString toBalanceText() const { return balanceText(toAccountId_); }
  bool canFillFrom() const { return fillable(accountId_); }
  bool canFillTo() const { return fillable(toAccountId_); }
  bool canSwap() const { return type_ == TxType::transfer && accountId_ && toAccountId_; }

  // --- the balance preview (compose_sheet_preview.cpp) ---------------------------
  QString worthLine() const;
  QString worthChange() const;
  bool worthUp() const { return worthDelta() > 0; }

  // --- typing -----------------------------------------------------------------
  Q_INVOKABLE void setType(int type);
  // A key name of amount typing ("0"-"9", ".", "+", "-", "*", "/", "paren", "back"),
  // to the fee percentage or rate being typed, else to the active amount.
  Q_INVOKABLE void pressKey(const QString& key);
  // The pad's confirm key or "=": ends or evaluates what is typed; true when the
  // pad may close (a plain amount).
  Q_INVOKABLE bool confirm();
  Q_INVOKABLE void clearAmount();
  // Sides: 0 from, 1 to, 2 outgoing fee, 3 incoming fee.
  Q_INVOKABLE void focusAmount(int side);
  // Reads the clipboard into a side (-1: what the keys edit). A text that is not
  // an amount is refused with a notice.
  Q_INVOKABLE void paste(int side = -1);
  // The rate readouts: 0 the from leg (inverse rate), 1 the to leg.
  Q_INVOKABLE void focusRate(int side);
  Q_INVOKABLE void pasteRate(int side);
  // The fee percentage readouts: 0 outgoing, 1 incoming.
  Q_INVOKABLE void focusFeePct(int side);
  Q_INVOKABLE void pasteFeePct(int side);
  // A press outside the readout being typed ends the entry, applying or undoing it.
  Q_INVOKABLE void finishEntry();
  Q_INVOKABLE void setFeesOn(bool on);
  Q_INVOKABLE void swapAccounts();
  // "All": the whole balance of the to account (incoming) or the from account.
  Q_INVOKABLE void fillAll(bool incoming);
  // A hardware key on the sheet; true when it was taken.
  Q_INVOKABLE bool handleKey(int key, const QString& text, int modifiers, bool autoRepeat);

  // --- pickers ----------------------------------------------------------------
  // The panel of the category (1), account (2) or to-account (3) picker; it lives
  // until the next panel or the sheet goes.
  Q_INVOKABLE voma::PickPanelModel* openPicker(int target);
  Q_INVOKABLE void pick(const QString& id);
  Q_INVOKABLE void closePicker();
  // [{id, label, icon, color, selected}] of the book's members other than this device's.
  Q_INVOKABLE QVariantList memberChoices() const;
  Q_INVOKABLE void pickMember(const QString& memberId);
  Q_INVOKABLE void clearMember();
  Q_INVOKABLE void setWhen(const QDateTime& when, bool hasTime);
  Q_INVOKABLE void clearWhen();

  // --- attachments and fees ---------------------------------------------------
  Q_INVOKABLE void addFile(const QString& localPath);
  // Files chosen in the file dialog (compose_sheet_files.cpp): pictures are fitted,
  // then each is taken while the entry has room and it is within the size limit.
  Q_INVOKABLE void addFiles(const QList<QUrl>& urls);
  // The attachments as maps for the viewer: {id, name, mime, size, path}, and the
  // book whose store holds the ones already saved.
  Q_INVOKABLE QVariantList attachmentList() const;
  Q_INVOKABLE QString attachmentBookId() const;
  bool addingFiles() const { return addingFiles_; }
  Q_INVOKABLE void removeFile(int index);
  // Typed fees of a transfer, as the amount keys would leave them.
  void setFees(bool on, const std::string& outExpr, const std::string& inExpr);

  // --- tabs, document applications (compose_sheet_docs.cpp) -------------------------
  // A tab of `typeTabs` by its place: the shortcut list, a type or a document kind.
  Q_INVOKABLE void tapTab(int index);
  int docKindIndex() const { return docKind_ ? static_cast<int>(*docKind_) : -1; }
  std::optional<BookDocKind> docKind() const { return docKind_; }
  bool corp() const { return corp_; }
  void setDoc(BookDocKind kind, bool corp = false);
  QString docAccountLabel() const;
  QString payeeLabel() const;
  QString payeeId() const { return QString::fromStdString(payeeId_.value_or("")); }
  // [{id, title, note, selected}] of the saved reimbursement accounts.
  Q_INVOKABLE QVariantList payeeChoices() const;
  Q_INVOKABLE void pickPayee(const QString& payeeId);
  // The document whose settlement posted the edited entry.
  std::optional<BookDoc> flowDoc() const;

  // --- shortcuts (compose_sheet_shortcuts.cpp) --------------------------------------
  bool showShortcuts() const { return showShortcuts_; }
  // [{id, name, detail, transfer, from, to}] of the book's shortcuts in stored order.
  QVariantList shortcutRows() const;
  Q_INVOKABLE void showShortcutList();
  Q_INVOKABLE void applyShortcut(const QString& id);
  Q_INVOKABLE void removeShortcut(const QString& id);
  // The name "Save shortcut" proposes: "Transfer", else the category, else "Quick".
  Q_INVOKABLE QString proposedShortcutName() const;
  // Stores the form as a new shortcut of the book the sheet shows.
  Q_INVOKABLE void saveShortcut(const QString& name);
  QCoro::Task<> storeShortcut(QString name);

  // --- shared files (compose_sheet_share.cpp) ---------------------------------------
  // Takes offered files as attachments while there is room for them; answers the
  // sources the offer may acknowledge. Nothing before the sheet knows its book,
  // nothing for another book.
  std::set<std::string> acceptShare(const std::vector<SharedFile>& items);
  QCoro::Task<std::set<std::string>> takeShare(std::vector<ShareItem> pieces) override {
    co_return acceptShare(pieces);
  }
  std::string shareBookId() const override { return openBookId_; }
  bool holdsSharedFiles() const;
  // Something the user put in that closing would drop: an amount, a note, a file
  // or a payee. An edit always counts: its form holds the stored entry.
  bool holdsTypedEntry() const;
  // Files wait for another book: leaves as the back action does (asking first
  // when it holds shared files); a typed entry stays open.
  void stepBack() override;
  // The leave dialog's answer: "keep" puts the files back for later, "discard"
  // lets them go; either lets the sheet close. False keeps the sheet open.
  Q_INVOKABLE void leaveWithShared(const QString& answer);
  QCoro::Task<bool> settleShared(QString answer);
  const std::set<std::string>& sharedPaths() const { return sharedPaths_; }

  // --- saving -----------------------------------------------------------------
  // "Done" (again false) and "Add another" (again true). Answers through `finished`.
  Q_INVOKABLE void save(bool again = false);
  QCoro::Task<bool> commit(bool again);
  // Clears the amount, day, note, fees and attachments for the next entry; the
  // type, accounts, category and member stay.
  Q_INVOKABLE void resetDraft();
  // Before the delete dialog: false (with its notice) when the entry may not go.
  Q_INVOKABLE bool mayDelete();
  Q_INVOKABLE void deleteEntry();

 signals:
  void changed();
  void notice(const QString& text, const QString& kind, int durationMs);
  // A new entry was saved: the page plays the send animation, then closes (again
  // false) or calls resetDraft.
  void sent(bool again);
  // The sheet is done: an edit was saved (result false) or the entry deleted (true).
  void closeRequested(bool deleted);
  void finished(bool saved);
  // The keypad should open or collapse (a shortcut opens it, a draft starts collapsed).
  void padRequested(bool open);
  // Leaving with shared files was settled: the sheet may close now.
  void leaveSettled();
  // The sheet is asked to leave while it holds shared files: the page asks the user.
  void leaveAsked();

 protected:
  // The two waits of a save that the state answers: storing a picked file, and
  // finding or making the transfer fee category. The sheet may close during
  // either; neither touches the sheet after its wait.
  virtual QCoro::Task<std::optional<TxFile>> storeFile(std::string bookId, std::vector<unsigned char> bytes, std::string mime,
                                                       std::string name);
  virtual QCoro::Task<std::optional<std::string>> transferFeeCategory();

 private:
  const AppLocalizations& texts() const;
  std::optional<Tx> editedTx() const;
  std::optional<std::string> currencyOf(const std::optional<std::string>& accountId) const;
  bool isLeafCategory(const std::string& id, TxType type) const;
  std::optional<std::string> firstLeafCategory(TxType type) const;
  void restoreEdit(const Tx& tx);
  void restoreNew(const std::optional<std::string>& preselected);
  // Readies the pinyin of the book's names on a worker before a picker needs it.
  void preparePickerSearch() const;
  void evaluatePendingFormula();
  std::optional<std::string> incomingExpr() const;
  // The accounts as the amounts see them; refreshed before every change.
  LegPair legPair() const;
  void refreshPair() { amounts_.setPair(legPair()); }
  void afterAccountsChanged(const std::optional<std::string>& previousFrom,
                            const std::optional<std::string>& previousTo);
  void storeHeldRate(double rate);
  void storeRememberedPcts(std::optional<double> outPct, std::optional<double> inPct);
  QString rateText(RateSide side) const;
  QString feeText(FeeSide side) const;
  QString feePctText(FeeSide side) const;
  QString currencyLabel(const std::optional<std::string>& code) const;
  QString balanceText(const std::optional<std::string>& accountId) const;
  bool fillable(const std::optional<std::string>& accountId) const;
  std::optional<QString> clipboardText() const;
  void watchState();
  std::optional<AssetDraft> assetDraft() const;
  std::int64_t worthDelta() const;
  const AssetPreview& preparedPreview() const;
  QCoro::Task<bool> commitNow(bool again);
  QCoro::Task<bool> submitDoc(bool again);
  void afterSent(bool again, AiPostMark mark);
  bool mayApply(BookDocKind kind) const;
  TxType categoryType() const;
  bool requiresLeafCategory() const;
  std::vector<Account> pickerAccounts() const;
  void prepareDoc(BookDocKind kind);
  void applyDocAtOpening(const std::optional<ComposeLast>& remembered);
  void applySeed(const AiDraft& draft);
  void attachSeedFile(const AiDraft& draft);
  // Removes the copies of drafts' files this sheet wrote, after any still being written.
  std::function<void()> seedCopiesDropper() const;
  QCoro::Task<> shrinkShared(SharedFile item);
  // Lets go of the shared files once: the intake may delete its staged copies, and
  // the sink slot is freed when it still names this sheet.
  void releaseShared();
  bool sharedLetGo_ = false;
  std::vector<std::string> shrunkCopies_;
  struct SaveFiles {
    std::vector<TxFile> files;
    std::vector<TxFile> fresh;
  };
  QCoro::Task<std::optional<SaveFiles>> filesForSave();
  QCoro::Task<> postTransferFees(TimePoint at);
  void failure(const QString& text);
  void dropFresh(const std::vector<TxFile>& fresh);

  Lifetime lifetime_;
  QPointer<AppState> state_;
  QString localeName_ = QStringLiteral("en");
  bool restored_ = false;
  std::optional<std::string> editId_;
  std::string openBookId_;
  TxType type_ = TxType::expense;
  bool showShortcuts_ = false;
  ComposeAmounts amounts_;
  std::optional<std::string> accountId_, toAccountId_, categoryId_, memberId_;
  std::optional<TimePoint> when_;
  bool hasTime_ = false;
  QString note_;
  std::vector<ComposeFile> files_;
  ComposePickTarget pickTarget_ = ComposePickTarget::none;
  QPointer<PickPanelModel> panel_;
  bool saving_ = false;
  mutable AssetPreview preview_;
  QMetaObject::Connection stateWatch_;
  std::optional<BookDocKind> docKind_;
  bool corp_ = false;
  std::optional<std::string> payeeId_;
  std::optional<AiPostMark> postMark_;
  std::vector<SharedFile> sharedFiles_;
  bool addingFiles_ = false;
  std::vector<std::string> fitCopies_;  // deleted with the sheet
  std::string seedPrefix_;              // names the copies of drafts' files this sheet wrote
  FileWorkPool filePool_;              // picked pictures are fitted here
  std::set<std::string> sharedPaths_;
  bool sharedReleased_ = false;
  bool leaveAsked_ = false;
};

}  // namespace voma
