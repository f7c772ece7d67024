#pragma once
// One AI entry session: the conversation, the drafts of every answer, the pins
// and the one held file, the send to the active service and the posting of the
// drafts the user confirms. It belongs to the book that was current when it
// opened and lives in memory only; closing it drops the drafts, while what was
// posted stays in the book.
#include <QObject>
#include <QCoro/QCoroTask>
#include <optional>
#include <string>
#include <vector>

#include "domain/ai/ai_draft.h"
#include "domain/ai/ai_prepared.h"
#include "domain/records/account.h"
#include "domain/records/category.h"
#include "state/ai/ai_client_options.h"

namespace voma {

class BookLedger;
class BookMembers;
class DocDesk;
class StateCore;
class UserChoices;

enum class AiTurnKind { greet, user, reply, error };
// Turns whose text the screen words in the user's language.
enum class AiTurnLine { none, welcome, nothingFound, cannotOpen, sheetCut };

struct AiTurn {
  AiTurnKind kind = AiTurnKind::greet;
  AiTurnLine line = AiTurnLine::none;
  std::string text;                        // the user's sentence or the failure's message
  std::optional<AiVendor> speaker;         // the welcome's service; none: no service was ready
  std::optional<std::string> fileName;     // a document the user sent
  std::optional<std::string> fileBytes;
  std::optional<std::string> imageBytes;   // a picture the user sent
  std::vector<std::string> draftIds;       // a reply's drafts, kept on the board
};

enum class AiSendStart { ignored, noModel, sent };
enum class AiHoldAnswer { held, tooLarge };
// What became of a file handed over from outside: kept means it stays queued.
enum class AiIntake { taken, kept, tooLarge };
enum class AiConfirmAnswer { recorded, notRecorded, busy, notReady, currencyMismatch };

struct AiBatchSummary {
  int recorded = 0;
  int left = 0;
};

// What a session reads and posts through: the shared rows, what the member may see,
// the AI settings and keys, the approval documents and the ledger.
struct AiSessionParts {
  const StateCore& core;
  const BookMembers& members;
  UserChoices& choices;
  DocDesk& docs;
  BookLedger& ledger;
};

class AiSession : public QObject {
  Q_OBJECT

 public:
  explicit AiSession(AiSessionParts parts, AiCompleter completer = defaultAiCompleter(), QObject* parent = nullptr);
  ~AiSession() override;

  const std::string& bookId() const { return bookId_; }
  const std::vector<AiTurn>& turns() const { return turns_; }
  const AiBoard& board() const { return board_; }
  const AiDraft* draft(const std::string& id) const;
  bool sending() const { return sending_; }
  bool closed() const { return closed_; }
  // An open draft or a held file would be lost by closing.
  bool hasOpen() const { return board_.hasOpen() || held_.has_value(); }

  // The accounts the member sees without the hidden ones, and the categories
  // that are not parents, both of the session's book in its order.
  std::vector<Account> accounts() const;
  std::vector<Category> categories() const;
  // What the member may record, in declared order.
  std::vector<BookDocKind> kinds() const;

  // --- pins ---
  std::optional<BookDocKind> pinKind() const { return pinKind_; }
  const std::optional<std::string>& pinCategoryId() const { return pinCategoryId_; }
  const std::optional<std::string>& pinAccountId() const { return pinAccountId_; }
  // Pinning a kind drops a pinned category that does not fit it.
  void pinKind(std::optional<BookDocKind> kind);
  void pinCategory(std::optional<std::string> id);
  void pinAccount(std::optional<std::string> id);
  static bool categoryFits(const Category& category, std::optional<BookDocKind> kind);
  // The categories a pin may take under the pinned kind; empty for transfer,
  // advance and collect, which take none.
  std::vector<Category> pinnableCategories() const;

  // --- the held file ---
  const std::optional<AiHeldFile>& held() const { return held_; }
  AiHoldAnswer hold(std::string name, std::string bytes);
  void dropHeld();
  // A file handed over from outside (dropped on the window or shared): taken only
  // while the session is idle with nothing held.
  AiIntake acceptFile(std::string name, std::string bytes);

  // --- sending ---
  // Completes when the answer has been read (or at once when nothing is sent).
  QCoro::Task<AiSendStart> send(std::string text);
  // Stops waiting for the answer under way, which may never come whole: the user's
  // turn stays and the answer is dropped if it comes. The user may send again.
  void cancelSend();

  // --- drafts ---
  bool selecting() const { return selecting_; }
  const std::vector<std::string>& selected() const { return selected_; }
  void startSelecting(const std::string& id);
  void toggleSelected(const std::string& id);
  void exitSelecting();
  QCoro::Task<AiConfirmAnswer> confirmOne(std::string id);
  // The selected open drafts in arrival order; not-ready ones count as left.
  QCoro::Task<AiBatchSummary> confirmSelected();
  // The entry sheet recorded the draft.
  void markRecorded(const std::string& id, AiPostMark mark);

  // --- closing ---
  // The current book is no longer the session's: the drafts go; true the first time.
  bool leaveIfBookChanged();
  void close();

 signals:
  void changed();
  // The text and file of a send left the composer.
  void sendStarted();

 private:
  struct Posted {
    std::optional<AiDraftMark> mark;
    bool currencyMismatch = false;
  };
  QCoro::Task<> exchange(std::string text, std::optional<AiHeldFile> held, AiVendor vendor, std::string key,
                         int round);
  // The send whose answer is awaited: the round of a later send or a cancel is another.
  bool current(int round) const { return !closed_ && round == sendRound_; }
  QCoro::Task<Posted> post(AiDraft draft);
  QCoro::Task<std::vector<TxFile>> savedFiles(const AiDraft& draft);
  void setMark(const std::string& id, AiDraftMark mark);
  void fail(std::string message, AiTurnLine line = AiTurnLine::none);
  void append(AiTurn turn);

  AiSessionParts parts_;
  AiCompleter completer_;
  std::string bookId_;
  std::vector<AiTurn> turns_;
  AiBoard board_;
  std::optional<BookDocKind> pinKind_;
  std::optional<std::string> pinCategoryId_;
  std::optional<std::string> pinAccountId_;
  std::optional<AiHeldFile> held_;
  bool sending_ = false;
  int sendRound_ = 0;
  bool selecting_ = false;
  std::vector<std::string> selected_;
  std::vector<std::string> posting_;
  bool closed_ = false;
};

}  // namespace voma
