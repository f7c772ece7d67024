#pragma once
// The AI session page's view of its session: the conversation with its draft
// cards worded for the screen, the pins, the held file and the notices. The
// session itself (state/ai/ai_session.h) decides; this only words and forwards.
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <memory>

#include "features/compose/compose_sheet.h"
#include "state/ai/ai_session.h"
#include "state/incoming/share_receiver.h"

namespace voma {

class StateFollower;
struct AppLocalizations;

// While the page is open it is the receiver of files dropped on the window or
// shared into the program: it takes the first one into the composer when idle
// with nothing held; the rest stay queued.
class AiSessionModel : public QObject, public ShareReceiver {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString localeName MEMBER localeName_ WRITE setLocaleName NOTIFY changed)
  // {kind ("greet", "user", "reply", "error"), text, fileName, imageUrl, cards}; a card is
  // {id, kindLabel, kind, amount, details, note, open, ready, selected}.
  Q_PROPERTY(QVariantList turns READ turns NOTIFY changed)
  Q_PROPERTY(QString bookName READ bookName NOTIFY changed)
  Q_PROPERTY(bool noModel READ noModel NOTIFY changed)
  Q_PROPERTY(bool sending READ sending NOTIFY changed)
  Q_PROPERTY(bool picking READ picking NOTIFY changed)
  Q_PROPERTY(bool selecting READ selecting NOTIFY changed)
  Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
  Q_PROPERTY(bool hasOpen READ hasOpen NOTIFY changed)
  Q_PROPERTY(QString kindChip READ kindChip NOTIFY changed)
  Q_PROPERTY(QString categoryChip READ categoryChip NOTIFY changed)
  Q_PROPERTY(QString accountChip READ accountChip NOTIFY changed)
  Q_PROPERTY(bool kindPinned READ kindPinned NOTIFY changed)
  Q_PROPERTY(bool categoryPinned READ categoryPinned NOTIFY changed)
  Q_PROPERTY(bool accountPinned READ accountPinned NOTIFY changed)
  // A pinned transfer, advance or collection takes no category.
  Q_PROPERTY(bool categoryInert READ categoryInert NOTIFY changed)
  Q_PROPERTY(QString heldName READ heldName NOTIFY changed)
  Q_PROPERTY(QString heldImageUrl READ heldImageUrl NOTIFY changed)

 public:
  explicit AiSessionModel(QObject* parent = nullptr);
  ~AiSessionModel() override;

  // Replaces how requests reach the services, for the screenshots; none restores it.
  static void useCompleter(AiCompleter completer);

  AiSession* session() const { return session_.get(); }

  void setLocaleName(const QString& name);
  QVariantList turns() const;
  QString bookName() const;
  bool noModel() const;
  bool sending() const { return session_ && session_->sending(); }
  bool picking() const { return picking_; }
  bool selecting() const { return session_ && session_->selecting(); }
  int selectedCount() const { return session_ ? static_cast<int>(session_->selected().size()) : 0; }
  bool hasOpen() const { return session_ && session_->hasOpen(); }
  QString kindChip() const;
  QString categoryChip() const;
  QString accountChip() const;
  bool kindPinned() const { return session_ && session_->pinKind().has_value(); }
  bool categoryPinned() const { return session_ && session_->pinCategoryId().has_value(); }
  bool accountPinned() const { return session_ && session_->pinAccountId().has_value(); }
  bool categoryInert() const;
  QString heldName() const;
  QString heldImageUrl() const;

  Q_INVOKABLE void send(const QString& text);
  Q_INVOKABLE void cancelSend();
  // A picked file, by its local path or file URL; `photo` when it came from the photo choice.
  Q_INVOKABLE void pickFile(const QString& path, bool photo = false);
  Q_INVOKABLE void removeHeld();
  // A file handed over from outside: "taken", "kept" (stays queued) or "tooLarge".
  Q_INVOKABLE QString acceptFile(const QString& name, const QByteArray& bytes);

  // Rows {value, label, current} for the Type choice sheet.
  Q_INVOKABLE QVariantList kindRows() const;
  // What the category and account pickers offer: the flows whose categories fit
  // the pinned kind ("expense" before "income"; none while the chip is inert),
  // and the accounts (only the receivable ones for a collection, when there are any).
  Q_INVOKABLE QStringList categoryKinds() const;
  Q_INVOKABLE QStringList accountIds() const;
  Q_INVOKABLE QString pinnedCategoryId() const;
  Q_INVOKABLE QString pinnedAccountId() const;
  Q_INVOKABLE void pinKind(const QString& kind);
  Q_INVOKABLE void pinCategory(const QString& id);  // the pinned one again unpins
  Q_INVOKABLE void pinAccount(const QString& id);
  Q_INVOKABLE void clearPin(const QString& which);  // "kind", "category" or "account"

  // A tap on a card: "detail" when the entry sheet is to open on the draft.
  Q_INVOKABLE QString tapDraft(const QString& id);
  Q_INVOKABLE void pressDraft(const QString& id);
  Q_INVOKABLE void confirm(const QString& id);
  Q_INVOKABLE void confirmSelected();
  Q_INVOKABLE void exitSelecting();
  // The entry sheet opened on a draft, and what it recorded when it closed.
  Q_INVOKABLE void seedSheet(voma::ComposeSheet* sheet, const QString& id);
  Q_INVOKABLE void sheetClosed(voma::ComposeSheet* sheet, const QString& id);
  Q_INVOKABLE void close();

  std::string shareBookId() const override;
  QCoro::Task<std::set<std::string>> takeShare(std::vector<ShareItem> pieces) override;

 signals:
  void changed();
  void sendStarted();
  void notice(const QString& text, const QString& kind);
  // The current book changed: the page closes without asking.
  void closeWanted();

 private:
  const AppLocalizations& texts() const;
  QString kindLabel(BookDocKind kind) const;
  QString accountLabel(const std::optional<std::string>& id) const;
  QVariantMap cardOf(const AiDraft& draft) const;
  QVariantMap turnOf(const AiTurn& turn) const;
  QString welcome(const AiTurn& turn) const;
  void fail(const QString& en, const QString& ru, const QString& zh);
  void follow();
  void keptNotice();
  QCoro::Task<> shrinkTaken(ShareItem piece, std::string bytes);
  // Lets the intake have its files back and stops receiving; once.
  void letGoOfShares();

  QString localeName_ = QStringLiteral("en");
  std::unique_ptr<AiSession> session_;
  std::unique_ptr<StateFollower> follower_;
  QThreadPool files_;
  bool picking_ = false;
  std::vector<std::string> takenPaths_;
  bool receiving_ = false;
};

}  // namespace voma
