#pragma once
// The approval documents of the state: submitting one, completing its steps,
// sending it back, resubmitting or voiding it, and settling it into transactions
// once it passed its last step. Every action answers at once (false, or none from
// a submission, with nothing changed when refused) and leaves its writes running
// on the state's chains. The paying account a cashier last used is remembered per
// book, kind and member under "doc_last_from_accounts".
#include <QCoro/QCoroTask>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "domain/docs/doc_flow.h"
#include "domain/records/account.h"

class QSettings;

namespace voma {

class BookLedger;
class BookMembers;
class BookSetup;
class DocHost;
class StateCore;
class UserChoices;
struct DocSubmission;

// What a cashier confirms: the paying and receiving accounts (none keeps the
// document's) and, from an account in another currency, the amount it paid.
struct DocPayment {
  std::optional<std::string> fromAccountId;
  std::optional<std::string> toAccountId;
  std::optional<std::int64_t> payCents;
};

class DocDesk {
 public:
  DocDesk(StateCore& core, DocHost& host, BookMembers& members, const BookSetup& setup, BookLedger& ledger,
          const UserChoices& choices)
      : core_(core), host_(host), members_(members), setup_(setup), ledger_(ledger), choices_(choices) {}

  // --- look-ups -------------------------------------------------------------
  std::optional<BookDoc> docIn(const std::string& docId, const std::string& bookId) const;
  // The book's documents, the latest `happenedAt` first.
  std::vector<BookDoc> docsOf(const std::string& bookId) const;
  // The current book has the kind switched on and this member may add it.
  bool canApply(BookDocKind kind) const;
  // The accounts a cashier of the current book may pay a document from, in book order.
  std::vector<Account> cashierAccounts(const BookDoc& doc) const;
  std::optional<std::string> defaultDocFromAccount(const BookDoc& doc) const;

  // --- actions --------------------------------------------------------------
  std::optional<BookDoc> submitDoc(const DocSubmission& submission);
  bool approveDoc(const std::string& docId, const std::vector<TxFile>& files, const std::string& note);
  bool prepareDoc(const std::string& docId, const std::vector<TxFile>& files, const std::string& note);
  bool dunningDoc(const std::string& docId, const std::vector<TxFile>& files, const std::string& note);
  bool cashierDoc(const std::string& docId, const std::vector<TxFile>& files, const std::string& note,
                  const DocPayment& payment = {});
  // A note that is blank refuses.
  bool rejectDoc(const std::string& docId, const std::string& note, const std::vector<TxFile>& files = {});
  bool reviseDoc(const std::string& docId, const DocRevision& revision, const std::vector<TxFile>& files = {});
  bool voidDoc(const std::string& docId, const std::vector<TxFile>& files = {});

  // --- settlement -----------------------------------------------------------
  // Posts the settlement transaction and a transfer's fees and marks the document
  // done, all or nothing; the vault gets them in one write.
  bool settleDoc(const BookDoc& doc, std::optional<std::int64_t> payCents = std::nullopt);
  // Whether a pulled done document's settlement, written by that device, may stand.
  bool validSettlement(const BookDoc& doc, const std::string& bookId,
                       const std::optional<std::string>& writerDeviceId) const;

  void loadFromPreferences(QSettings& preferences);

 private:
  std::optional<BookDoc> actionable_(const std::string& docId) const;
  bool stepAction_(const std::string& docId, DocStepType type, const std::vector<TxFile>& files,
                   const std::string& note);
  bool advance_(const BookDoc& doc, const std::string& action, const std::vector<TxFile>& files,
                const std::string& note, std::optional<std::int64_t> payCents);
  BookDoc withRequiredCashier_(const BookDoc& doc) const;
  DocActor actor_() const;
  void saveDoc_(const BookDoc& doc);
  void putDoc_(const BookDoc& doc);
  void keepEventFiles_(const BookDoc& doc, const std::vector<TxFile>& files);
  bool sameAccount_(BookDocKind kind, const std::optional<std::string>& from,
                    const std::optional<std::string>& to) const;
  QCoro::Task<> commitSettlement_(Tx tx, std::vector<Tx> fees, BookDoc doc);
  std::string fromAccountKey_(const BookDoc& doc) const;
  void rememberFromAccount_(const BookDoc& doc, const std::string& accountId);
  // Not kept on this device only; a book not in the catalog counts as one.
  bool isCloudBook_(const std::string& bookId) const;

  StateCore& core_;
  DocHost& host_;
  BookMembers& members_;
  const BookSetup& setup_;
  BookLedger& ledger_;
  const UserChoices& choices_;
  std::map<std::string, std::string> fromAccounts_;
};

}  // namespace voma
