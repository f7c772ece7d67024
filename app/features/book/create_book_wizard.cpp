/*
 * Leads through the steps of a new book and gathers name, currency, place, categories and accounts
 * before anything is stored. Each scene keeps its own drafts, filled from presets on first need
 * and editable through currentDrafts(). nextFrom() settles the name, lets ready() judge the step
 * and at the last one calls create(), which checks again, freezes the choices into options and
 * adds the book in a coroutine. World access goes through world_, which setWorld() can replace.
 * While creating_ is set, the steps and choices stand still.
 */
#include "features/book/create_book_wizard.h"

#include <QDebug>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <set>

#include "domain/common/clock.h"
#include "domain/common/white_space.h"
#include "domain/money/currencies.h"
#include "domain/names/book_name.h"
#include "domain/pairing/cloud_address.h"
#include "features/book/wizard_account_presets.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/catalog/book_catalog.h"
#include "state/pending.h"
#include "domain/records/account_draft.h"

namespace voma {
namespace {

// Steps count from 0, so readySteps() returns five flags.
constexpr int kLastStep = 4;

std::string text(const QString& value) { return value.toStdString(); }

// The functions look the state up at each call and keep no copy, so names and clouds are current
// whenever the wizard asks.
WizardWorld scopeWorld() {
  return {[] {
            std::vector<std::string> names;
            if (const AppState* state = VomaScope::state()) {
              for (const Book& book : state->books) names.push_back(book.name);
            }
            return names;
          },
          [] {
            const AppState* state = VomaScope::state();
            return state ? state->savedClouds : std::vector<SavedCloud>{};
          },
          [](NewBookOptions options) -> QCoro::Task<bool> {
            QPointer<AppState> state(VomaScope::state());
            if (!state) co_return false;
            // Ids are compared, not the number of books: with {a, b} before and {b, c} after the
            // count is equal, yet c is new.
            std::set<std::string> before;
            for (const Book& book : state->books) before.insert(book.id);
            co_await state->catalog().addBook(std::move(options));
            // The state makes nothing for a refused book: a new id is the book made.
            co_return state && std::any_of(state->books.begin(), state->books.end(),
                                           [&](const Book& book) { return !before.contains(book.id); });
          }};
}

// The same test the state applies before it puts a new book on a cloud.
bool cloudCanHoldBook(const SavedCloud& cloud) {
  return cloudAddressOk(normalizeCloudUrl(cloud.url)) && !trimWhiteSpace(cloud.pin).empty() &&
         !trimWhiteSpace(cloud.token).empty();
}

QString sceneTitle(BookScene scene, const AppLocalizations& t) {
  switch (scene) {
    case BookScene::daily: return t.pick("Everyday", "Повседневная", "个人日常");
    case BookScene::business: return t.pick("Business", "Для дела", "生意账本");
    case BookScene::custom: return t.pick("Custom", "Своя", "自定义");
  }
  return {};
}

}  // namespace

// The follower emits changed() because results such as nameTaken() and chosenCloudId() depend on
// books and clouds outside the wizard. idStamp_ is taken once and goes into the ids of
// nextCategoryId().
CreateBookWizard::CreateBookWizard(QObject* parent)
    : QObject(parent),
      world_(scopeWorld()),
      idStamp_(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count()),
      follower_(new StateFollower([this] { emit changed(); }, this)) {}

// The coroutine in create() holds its own copy of alive_ and reads it after its wait, to learn
// whether the wizard still exists.
CreateBookWizard::~CreateBookWizard() { *alive_ = false; }

const AppLocalizations& CreateBookWizard::texts() const {
  // Only the texts fall back to English; the currency and the preset categories are looked up with
  // the language as it was given.
  return lookupAppLocalizations(isSupportedLocale(language_) ? language_ : QStringLiteral("en"));
}

void CreateBookWizard::setWorld(WizardWorld world) {
  world_ = std::move(world);
  emit changed();
}

// Opening, and every change of language: what the user has not chosen follows it.
void CreateBookWizard::setLanguage(const QString& language) {
  if (language == language_) return;
  language_ = language;
  // The currency comes first because prepareDraft() builds the account presets with it.
  if (!currencyPicked_) baseCurrency_ = QString::fromStdString(currencyForLanguage(text(language)));
  if (!nameEdited_) followScene();
  // Presets nobody has touched yet are named in the new language (the frame may
  // learn the chosen language only after the page has opened).
  std::erase_if(drafts_, [this](const auto& scene) { return !editedScenes_.contains(scene.first); });
  // Only the scene on show is filled again at once; others wait until they are selected. If daily
  // was edited and business merely looked at, daily stays as it is and business is rebuilt in the
  // new language.
  prepareDraft();
  emit changed();
}

// Leaves nameEdited_ alone, so a name set here keeps following scene and language until the user
// types one.
void CreateBookWizard::followScene() {
  name_ = QString::fromStdString(clampBookName(text(sceneTitle(scene_, texts()))));
}

void CreateBookWizard::prepareDraft() {
  // Existing drafts are left as they are, which makes this harmless to call at any time and keeps
  // the user's edits.
  if (drafts_.contains(scene_)) return;
  SceneDrafts drafts;
  if (scene_ != BookScene::custom) drafts.categories = sceneCategories(scene_, text(language_));
  drafts.accounts = wizardAccountPresets(scene_, texts(), text(baseCurrency_));
  drafts_[scene_] = std::move(drafts);
}

QString CreateBookWizard::scene() const {
  return QString::fromLatin1(kBookSceneNames[static_cast<std::size_t>(scene_)]);
}

// Handing out the writable drafts already marks the scene as edited, even if the caller changes
// nothing; use drafts() for reading, or the presets stop following the language. No changed() is
// emitted here.
SceneDrafts& CreateBookWizard::currentDrafts() {
  prepareDraft();
  editedScenes_.insert(scene_);
  return drafts_[scene_];
}

const SceneDrafts& CreateBookWizard::drafts() const {
  // A scene not prepared yet reads as empty drafts, since a const method cannot fill them.
  static const SceneDrafts none;
  const auto found = drafts_.find(scene_);
  return found == drafts_.end() ? none : found->second;
}

// Spaces around either name are ignored, but upper and lower case differ. An empty name is not
// taken, which lets refuseName() ask for a name instead of reporting a duplicate.
bool CreateBookWizard::nameTaken() const {
  const std::string trimmed(trimWhiteSpace(text(name_)));
  if (trimmed.empty()) return false;
  for (const std::string& each : world_.bookNames()) {
    if (trimWhiteSpace(each) == trimmed) return true;
  }
  return false;
}

bool CreateBookWizard::nameOk() const { return !trimWhiteSpace(text(name_)).empty() && !nameTaken(); }

// The first and the last step have nothing to fill in and are ready at once.
bool CreateBookWizard::ready(int step) const {
  switch (step) {
    case 1: return nameOk();
    case 2: return drafts().hasCategoryPair(TxType::expense) && drafts().hasCategoryPair(TxType::income);
    case 3: return drafts().hasNamedAccount();
    default: return true;
  }
}

QVariantList CreateBookWizard::readySteps() const {
  QVariantList steps;
  for (int step = 0; step <= kLastStep; ++step) steps.append(ready(step));
  return steps;
}

QString CreateBookWizard::baseCurrencyLabel() const {
  return QString::fromStdString(currencyLabel(text(baseCurrency_), text(language_)));
}

QString CreateBookWizard::hint() const {
  const AppLocalizations& t = texts();
  if (step_ == 2 && !drafts().hasCategoryPair(TxType::expense)) {
    return t.pick("Add at least one expense category with a subcategory.",
                  "Добавьте хотя бы одну категорию расходов с подкатегорией.", "请至少添加一个支出一级分类及其二级分类。");
  }
  if (step_ == 2 && !drafts().hasCategoryPair(TxType::income)) {
    return t.pick("Add at least one income category with a subcategory.",
                  "Добавьте хотя бы одну категорию доходов с подкатегорией.", "请至少添加一个收入一级分类及其二级分类。");
  }
  if (step_ == 3 && !ready(3)) {
    return t.pick("Keep at least one account with a name.", "Оставьте хотя бы один счёт с названием.",
                  "请至少保留一个已填写名称的账户。");
  }
  return {};
}

QString CreateBookWizard::title() const {
  const QString trimmed = name_.trimmed();
  if (step_ >= 2 && !trimmed.isEmpty()) return trimmed;
  return texts().pick("New ledger", "Создать книгу", "创建账本");
}

void CreateBookWizard::nextFrom(int from) {
  // `from` is the step the caller believes it is on. A second tap sent from step 1 after the
  // wizard has reached step 2 is ignored and skips no page.
  if (from != step_ || creating_) return;
  // Settled before the test, because the cut name is what gets stored and it may equal an existing
  // name where the longer typed one did not.
  settleName();
  if (!ready(step_)) return;
  if (step_ == kLastStep) {
    create();
    return;
  }
  ++step_;
  emit changed();
}

// True means there is no earlier step to return to. False covers both a step taken back and a
// creation under way, during which nothing moves.
bool CreateBookWizard::back() {
  if (creating_) return false;
  if (step_ == 0) return true;
  --step_;
  emit changed();
  return false;
}

void CreateBookWizard::selectScene(const QString& name) {
  if (creating_) return;
  for (std::size_t i = 0; i < kBookSceneNames.size(); ++i) {
    if (name != QLatin1String(kBookSceneNames[i]) || scene_ == static_cast<BookScene>(i)) continue;
    // The cast relies on BookScene and kBookSceneNames having the same order, as scene() does.
    // Drafts of the scene left behind stay in the map and are found again on return.
    scene_ = static_cast<BookScene>(i);
    prepareDraft();
    if (!nameEdited_) followScene();
    emit changed();
  }
}

void CreateBookWizard::typeName(const QString& typed) {
  if (creating_) return;
  // Stays set even when the field is emptied, so a change of scene does not fill it again. The
  // text is kept as typed; trimming waits for settleName(), or a space between two words would
  // vanish while typing.
  nameEdited_ = true;
  name_ = typed;
  emit changed();
}

QString CreateBookWizard::settleName() {
  const QString settled = QString::fromStdString(clampBookName(std::string(trimWhiteSpace(text(name_)))));
  if (settled != name_) {
    name_ = settled;
    emit changed();
  }
  return name_;
}

void CreateBookWizard::pickCurrency(const QString& code) {
  // Drafts are not rebuilt for the new currency; resolvedOptions() passes each account through
  // settledFor() with the currency chosen by then.
  if (creating_ || !isBaseCurrencyAllowed(text(code))) return;
  baseCurrency_ = code;
  currencyPicked_ = true;
  emit changed();
}

void CreateBookWizard::chooseCloud(const QString& cloudId) {
  if (creating_) return;
  cloudId_ = cloudId;
  emit changed();
}

// Only the id is remembered and the entry is read anew each time, so an address or key changed
// meanwhile is picked up. An entry with a blank token does not count as chosen.
std::optional<SavedCloud> CreateBookWizard::chosenCloud() const {
  if (cloudId_.isEmpty()) return std::nullopt;
  for (const SavedCloud& cloud : world_.clouds()) {
    if (cloud.id == text(cloudId_) && !trimWhiteSpace(cloud.token).empty()) return cloud;
  }
  return std::nullopt;
}

QString CreateBookWizard::chosenCloudId() const {
  const auto cloud = chosenCloud();
  return cloud ? QString::fromStdString(cloud->id) : QString();
}

NewBookOptions CreateBookWizard::resolvedOptions(const std::optional<SavedCloud>& cloud) const {
  NewBookOptions options;
  for (const AccountDraft& draft : drafts().accounts) options.accounts.push_back(draft.settledFor(text(baseCurrency_)));
  options.baseCurrency = text(baseCurrency_);
  options.categories = drafts().categories;
  if (!coverPath_.isEmpty()) options.coverImagePath = text(coverPath_);
  options.name = text(name_);
  // Takes the cloud create() has just tested instead of looking it up again, so the tested entry
  // is the one used. Without a cloud, mode and server fields keep their defaults.
  if (cloud) {
    options.mode = BookMode::private_;
    options.serverKey = cloud->token;
    options.serverUrl = cloud->url;
    options.tlsPin = cloud->pin;
  }
  return options;
}

void CreateBookWizard::refuseName() {
  const AppLocalizations& t = texts();
  emit failed(nameTaken() ? t.pick("This device already has a ledger with this name",
                                   "На устройстве уже есть книга с таким названием", "已有同名账本")
                          : t.pick("Enter a name for the ledger", "Введите название книги", "请输入账本名称"));
}

void CreateBookWizard::create() {
  // Categories and accounts are tested again here, without a notice, so the call does nothing when
  // either is incomplete.
  if (creating_ || !ready(2) || !ready(3)) return;
  // A book of the same name may have arrived since the name step.
  if (!nameOk()) {
    refuseName();
    return;
  }
  const std::optional<SavedCloud> cloud = chosenCloud();
  if (cloud && !cloudCanHoldBook(*cloud)) {
    // Never a local book in its place: the user chose where the book lives.
    emit failed(texts().pick(
        "This private cloud cannot take a new ledger. Check its address and key, or choose another place.",
        "Это частное облако не может принять новую книгу. Проверьте адрес и ключ или выберите другое место.",
        "这个私有云无法创建账本。请检查地址和密钥，或选择其他位置。"));
    return;
  }
  // Set before the coroutine starts, so a second tap is turned away. The options are resolved at
  // the same moment and later changes do not reach them.
  creating_ = true;
  emit changed();
  Pending::start([this, alive = alive_, options = resolvedOptions(cloud)]() mutable -> QCoro::Task<> {
    const bool made = co_await createBook(std::move(options));
    // Must come before any use of a member: `this` is a plain pointer and the wizard may have been
    // destroyed during the wait.
    if (!*alive) co_return;
    if (made) {
      // creating_ stays set after success, so a finished wizard cannot make the book twice.
      emit created();
      co_return;
    }
    // Everything typed stays in the drafts, so the user can mend it and try again.
    creating_ = false;
    emit changed();
    // A same-named book may have arrived during the wait; that reason tells the user more than the
    // general failure.
    if (nameTaken()) {
      refuseName();
      co_return;
    }
    emit failed(texts().pick("The ledger could not be made. Everything you entered is kept: try again.",
                             "Не удалось создать книгу. Всё введённое сохранено: попробуйте ещё раз.",
                             "账本未能创建。已填写的内容都保留着，请再试一次。"));
  });
}

QCoro::Task<bool> CreateBookWizard::createBook(NewBookOptions options) {
  // An exception is turned into false here, so create() gets to clear creating_ and report;
  // otherwise the wizard would stay locked.
  try {
    co_return co_await world_.addBook(std::move(options));
  } catch (const std::exception& e) {
    qWarning().noquote() << "voma book: the book was not created:" << e.what();
    co_return false;
  }
}

// The stamp is fixed per wizard and the sequence grows with each call, so ids do not repeat within
// one: at idSeq_ 3 the id ends in "-3" and the next in "-4".
std::string CreateBookWizard::nextCategoryId() {
  return "wizard-" + std::to_string(idStamp_) + "-" + std::to_string(idSeq_++);
}

}  // namespace voma
