#pragma once
// The create-book wizard's draft and rules: five steps (scene, name and base
// currency, categories, accounts, place), each scene's own drafts, and one call
// that makes the book from what the current scene holds. Nothing is stored before
// that call; a page that goes away drops the draft.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "domain/names/category_presets.h"
#include "domain/records/local_profile.h"
#include "features/book/scene_drafts.h"
#include "state/catalog/book_catalog.h"

namespace voma {

struct AppLocalizations;
struct NewBookOptions;
class StateFollower;

// What the wizard reads from and hands to the rest of the program; by default the
// state the scopes follow, tests give their own.
struct WizardWorld {
  std::function<std::vector<std::string>()> bookNames;
  std::function<std::vector<SavedCloud>()> clouds;
  // Completes with whether the book was made: the state may still refuse it (a
  // book of the same name arrived meanwhile) or fail.
  std::function<QCoro::Task<bool>(NewBookOptions)> addBook;
};

class CreateBookWizard : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool firstRun MEMBER firstRun_ NOTIFY changed)
  // "en", "ru" or "zh": the language of the preset names and of the default currency.
  Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY changed)
  Q_PROPERTY(int step READ step NOTIFY changed)
  Q_PROPERTY(QString scene READ scene NOTIFY changed)
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(bool nameTaken READ nameTaken NOTIFY changed)
  Q_PROPERTY(QString baseCurrency READ baseCurrency NOTIFY changed)
  Q_PROPERTY(QString baseCurrencyLabel READ baseCurrencyLabel NOTIFY changed)
  // Whether each step's forward button may act.
  Q_PROPERTY(QVariantList readySteps READ readySteps NOTIFY changed)
  Q_PROPERTY(QString coverPath MEMBER coverPath_ NOTIFY changed)
  Q_PROPERTY(bool creating READ creating NOTIFY changed)
  Q_PROPERTY(QString hint READ hint NOTIFY changed)
  Q_PROPERTY(QString title READ title NOTIFY changed)
  // [{id, name, children: [{id, name, icon, color}]}] of each type.
  Q_PROPERTY(QVariantList expenseParents READ expenseParents NOTIFY changed)
  Q_PROPERTY(QVariantList incomeParents READ incomeParents NOTIFY changed)
  // [{type, title, rows: [{index, name, icon, currency, opening}]}] in type order.
  Q_PROPERTY(QVariantList accountGroups READ accountGroups NOTIFY changed)
  // [{id, title, host}] of the saved clouds that can hold a new book.
  Q_PROPERTY(QVariantList clouds READ clouds NOTIFY changed)
  Q_PROPERTY(QString cloudId READ chosenCloudId NOTIFY changed)

 public:
  explicit CreateBookWizard(QObject* parent = nullptr);
  ~CreateBookWizard() override;
  void setWorld(WizardWorld world);
  void setIdStamp(std::int64_t stamp) { idStamp_ = stamp; }

  QString language() const { return language_; }
  void setLanguage(const QString& language);
  int step() const { return step_; }
  QString scene() const;
  QString name() const { return name_; }
  bool nameTaken() const;
  bool nameOk() const;
  QString baseCurrency() const { return baseCurrency_; }
  QString baseCurrencyLabel() const;
  QVariantList readySteps() const;
  bool creating() const { return creating_; }
  QString hint() const;
  QString title() const;
  QVariantList expenseParents() const;
  QVariantList incomeParents() const;
  QVariantList accountGroups() const;
  QVariantList clouds() const;
  QString chosenCloudId() const;
  const SceneDrafts& drafts() const;

  Q_INVOKABLE bool ready(int step) const;
  // The forward button of step `from`: acts only while that step is on screen.
  Q_INVOKABLE void nextFrom(int from);
  // Back one step; true when the page should close instead (step 0).
  Q_INVOKABLE bool back();
  Q_INVOKABLE void selectScene(const QString& scene);
  // The user typed: the name stops following the scene.
  Q_INVOKABLE void typeName(const QString& text);
  // Trims and cuts the name to a book name's width; the settled name.
  Q_INVOKABLE QString settleName();
  Q_INVOKABLE void pickCurrency(const QString& code);
  Q_INVOKABLE void chooseCloud(const QString& cloudId);

  Q_INVOKABLE void addParent(const QString& type, const QString& name);
  Q_INVOKABLE void renameCategory(const QString& id, const QString& name);
  // A level-2 category goes through the category editor as a draft: a new one under the
  // parent (its id taken from the sequence even if the editor is cancelled), or a copy of
  // the child named; the edited draft comes back through putChild.
  Q_INVOKABLE QVariantMap childDraft(const QString& parentId, const QString& childId = {});
  Q_INVOKABLE void putChild(const QVariantMap& edited);
  Q_INVOKABLE void removeCategory(const QString& id);
  // What the account form is given to add (editing -1) or edit the draft at that index.
  Q_INVOKABLE QVariantMap accountDraftOptions(int editing) const;
  // Puts the form's answer (account_draft_map.h) at the index, or appends it for -1.
  Q_INVOKABLE void putAccount(int index, const QVariantMap& draft);
  Q_INVOKABLE void removeAccount(int index);

 signals:
  void changed();
  // The book was made; a page that is not the first run closes.
  void created();
  // Nothing was made, for the reason given; the wizard stays as the user left it.
  void failed(const QString& message);

 private:
  const AppLocalizations& texts() const;
  void prepareDraft();
  void followScene();
  void create();
  QCoro::Task<bool> createBook(NewBookOptions options);
  void refuseName();
  NewBookOptions resolvedOptions(const std::optional<SavedCloud>& cloud) const;
  std::optional<SavedCloud> chosenCloud() const;
  std::string nextCategoryId();
  SceneDrafts& currentDrafts();
  QVariantList parentsView(TxType type) const;

  WizardWorld world_;
  bool firstRun_ = false;
  QString language_;  // empty until the page opens in one
  int step_ = 0;
  BookScene scene_ = BookScene::daily;
  QString name_;
  bool nameEdited_ = false;
  QString baseCurrency_ = QStringLiteral("CNY");
  bool currencyPicked_ = false;
  bool creating_ = false;
  QString cloudId_;
  QString coverPath_;
  std::map<BookScene, SceneDrafts> drafts_;
  std::set<BookScene> editedScenes_;
  std::int64_t idStamp_ = 0;
  std::int64_t idSeq_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  StateFollower* follower_ = nullptr;
};

}  // namespace voma
