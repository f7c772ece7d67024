/*
 * Gives the settings screens their view of the AI choices held in AppState and sends edits back to
 * it. The choices are not cached: getters ask currentSettings() anew, and the StateFollower
 * callback emits changed so that bindings read again. Writes run as coroutines through
 * Pending::start and capture the vendor by value, so a later setVendor cannot redirect them. On a
 * service's page load() must finish before test() will run, and testing_ holds off a model change,
 * a clear or a second test meanwhile.
 */
#include "features/ai/ai_settings_model.h"

#include <QPointer>

#include "domain/ai/ai_key_store.h"
#include "domain/ai/ai_reply.h"
#include "domain/common/white_space.h"
#include "features/ai/ai_texts.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "state/ai/ai_client_options.h"
#include "state/app_state.h"
#include "state/pending.h"
#include "state/user_choices.h"

namespace voma {
namespace {

// The connection test: a sentence the model must answer with one item.
const char* const kTestPrompt =
    "只返回 JSON，形如 {\"items\":[{\"kind\":\"expense\",\"amountCents\":3500,\"currency\":\"CNY\","
    "\"categoryName\":null,\"accountName\":null,\"toAccountName\":null,\"note\":\"午饭\",\"happenedAt\":null}]}。"
    "句子：午饭 35";

// An unsupported locale falls back to English here, before the lookup sees it.
const AppLocalizations& textsFor(const QString& localeName) {
  return lookupAppLocalizations(isSupportedLocale(localeName) ? localeName : QStringLiteral("en"));
}

// Defaults stand in while there is no state, so the getters need no null check of their own.
AiSettings currentSettings() {
  const AppState* state = VomaScope::state();
  return state ? state->choices().aiSettings() : AiSettings::defaults();
}

// Reads up to a terminating null, so aiVendorName must return views of whole literals, not slices
// of a longer string.
QString vendorKey(AiVendor vendor) { return QString::fromUtf8(aiVendorName(vendor).data()); }

}  // namespace

// --- the settings page ---

AiSettingsModel::AiSettingsModel(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { emit changed(); })) {}

AiSettingsModel::~AiSettingsModel() = default;

const AppLocalizations& AiSettingsModel::texts() const { return textsFor(localeName_); }

bool AiSettingsModel::enabled() const { return currentSettings().enabled; }

QString AiSettingsModel::activeText() const {
  const AiSettings settings = currentSettings();
  // Must come before active is dereferenced below. With GPT active on model gpt-5.6 the result is
  // "GPT · gpt-5.6".
  if (!settings.active) return {};
  return aiVendorLabel(texts(), *settings.active) + QStringLiteral(" · ") +
         QString::fromStdString(settings.prefsFor(*settings.active).model);
}

bool AiSettingsModel::canPick() const { return !currentSettings().readyVendors().empty(); }

QVariantList AiSettingsModel::vendors() const {
  const AiSettings settings = currentSettings();
  QVariantList rows;
  for (AiVendor vendor : kAiVendors) {
    const bool ready = settings.prefsFor(vendor).ready;
    // Readiness is asked first, so a service that is active but not ready still shows "none".
    const QString state = !ready ? QStringLiteral("none") : settings.active == vendor ? QStringLiteral("inUse")
                                                                                       : QStringLiteral("ready");
    rows << QVariantMap{{"vendor", vendorKey(vendor)}, {"label", aiVendorLabel(texts(), vendor)}, {"state", state}};
  }
  return rows;
}

QVariantList AiSettingsModel::pickRows() const {
  const AiSettings settings = currentSettings();
  QVariantList rows;
  for (AiVendor vendor : settings.readyVendors()) {
    rows << QVariantMap{{"vendor", vendorKey(vendor)},
                        {"label", aiVendorLabel(texts(), vendor) + QStringLiteral(" · ") +
                                      QString::fromStdString(settings.prefsFor(vendor).model)},
                        {"current", settings.active == vendor}};
  }
  return rows;
}

QString AiSettingsModel::vendorLabel(const QString& vendor) const {
  // A name that matches no service gives an empty label rather than a failure.
  const auto known = aiVendorNamed(vendor.toStdString());
  return known ? aiVendorLabel(texts(), *known) : QString();
}

void AiSettingsModel::setEnabled(bool on) {
  AppState* state = VomaScope::state();
  if (!state) return;
  Pending::start([state, on]() -> QCoro::Task<> { co_await state->choices().setAiEnabled(on); });
}

void AiSettingsModel::setActive(const QString& vendor) {
  AppState* state = VomaScope::state();
  const auto known = aiVendorNamed(vendor.toStdString());
  // An unknown name is dropped here, so the state only receives a real AiVendor.
  if (!state || !known) return;
  Pending::start([state, chosen = *known]() -> QCoro::Task<> { co_await state->choices().setAiActive(chosen); });
}

// --- a service's page ---

AiProviderModel::AiProviderModel(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { emit changed(); })) {}

AiProviderModel::~AiProviderModel() = default;

const AppLocalizations& AiProviderModel::texts() const { return textsFor(localeName_); }

void AiProviderModel::setVendor(const QString& name) {
  const auto known = aiVendorNamed(name.toStdString());
  // An unknown name keeps the present service, and setting the same one again emits nothing.
  if (!known || *known == vendor_) return;
  vendor_ = *known;
  emit changed();
}

QString AiProviderModel::label() const { return aiVendorLabel(texts(), vendor_); }

QString AiProviderModel::model() const { return QString::fromStdString(currentSettings().prefsFor(vendor_).model); }

QStringList AiProviderModel::models() const {
  QStringList names;
  // The size is passed along because a string_view need not end in a null.
  for (std::string_view name : aiAllowedModels(vendor_)) names << QString::fromUtf8(name.data(), name.size());
  return names;
}

QString AiProviderModel::endpoint() const {
  return QString::fromStdString(currentSettings().prefsFor(vendor_).endpoint);
}

void AiProviderModel::failed(const std::exception& failure) {
  emit message(aiFailureLabel(texts(), failure.what()));
}

void AiProviderModel::load() {
  AppState* state = VomaScope::state();
  if (!state || loaded_) return;
  // The page may be closed while the key is being read; the QPointer then turns null and the
  // coroutine stops before touching a member.
  QPointer<AiProviderModel> self(this);
  Pending::start([state, self, vendor = vendor_]() -> QCoro::Task<> {
    const std::optional<std::string> key = co_await state->choices().aiVendorKey(vendor);
    if (!self) co_return;
    if (key && !key->empty()) {
      // Remembered before the field is filled, so a saveKey set off by the filling finds the key
      // already saved.
      self->lastSavedKey_ = *key;
      emit self->keyLoaded(QString::fromStdString(*key));
    }
    // Set for a missing or empty key too, since test() refuses to run until then. It follows
    // keyLoaded, so the field is filled before bindings see loaded turn true.
    self->loaded_ = true;
    emit self->changed();
  });
}

void AiProviderModel::saveKey(const QString& key) {
  AppState* state = VomaScope::state();
  const std::string trimmed(trimWhiteSpace(key.toStdString()));
  // An empty field does not erase the stored key; only clear() does. The comparison is made after
  // trimming, so "abc " following a saved "abc" writes nothing.
  if (!state || trimmed.empty() || lastSavedKey_ == trimmed) return;
  // Set before the write starts, so a second call with the same key meanwhile does not start
  // another.
  lastSavedKey_ = trimmed;
  Pending::start([state, vendor = vendor_, trimmed]() -> QCoro::Task<> {
    co_await state->choices().saveAiVendorKey(vendor, trimmed);
  });
}

void AiProviderModel::saveEndpoint(const QString& endpoint) {
  AppState* state = VomaScope::state();
  const std::string trimmed(trimWhiteSpace(endpoint.toStdString()));
  // Compared with the stored value, so leaving the field unchanged neither writes nor reports a
  // problem.
  if (!state || trimmed == state->choices().aiSettings().prefsFor(vendor_).endpoint) return;
  // Checked before the coroutine starts: a refused address is reported and the stored endpoint
  // stays as it was.
  if (const auto problem = aiEndpointProblem(trimmed)) {
    emit message(aiEndpointProblemLabel(texts(), *problem));
    return;
  }
  Pending::start([state, vendor = vendor_, trimmed]() -> QCoro::Task<> {
    // nullopt marks the part that is not being changed, here the model; chooseModel passes it for
    // the endpoint instead.
    co_await state->choices().setAiVendorPrefs(vendor, trimmed, std::nullopt);
  });
}

void AiProviderModel::chooseModel(const QString& model) {
  AppState* state = VomaScope::state();
  // Held off during a test so that its verdict belongs to the model that was asked. The name must
  // also be among those allowed for this service.
  if (!state || testing_ || model == this->model() || !models().contains(model)) return;
  Pending::start([state, vendor = vendor_, chosen = model.toStdString()]() -> QCoro::Task<> {
    co_await state->choices().setAiVendorPrefs(vendor, std::nullopt, chosen);
  });
}

void AiProviderModel::test(const QString& key) {
  AppState* state = VomaScope::state();
  const std::string trimmed(trimWhiteSpace(key.toStdString()));
  // loaded_ is required because before it lastSavedKey_ cannot tell a stored key from a new one.
  if (!state || trimmed.empty() || testing_ || !loaded_) return;
  testing_ = true;
  emit changed();
  QPointer<AiProviderModel> self(this);
  // Must be worked out before the next line overwrites lastSavedKey_; afterwards the two would
  // always be equal and a new key would never be stored.
  const bool newKey = lastSavedKey_ != trimmed;
  lastSavedKey_ = trimmed;
  Pending::start([state, self, vendor = vendor_, trimmed, newKey]() -> QCoro::Task<> {
    std::optional<bool> verdict;
    QString shown;
    try {
      if (newKey) co_await state->choices().saveAiVendorKey(vendor, trimmed);
      // Read after the key is saved, so the request uses the preferences as that save left them.
      const AiVendorPrefs prefs = state->choices().aiSettings().prefsFor(vendor);
      // Called apart from the co_await, where its by-value arguments would be destroyed twice.
      const AiCompleter complete = defaultAiCompleter();
      QCoro::Task<std::string> asking = complete(trimmed, AiOutbound{kTestPrompt, {}, {}, {}}, prefs, vendor);
      const std::string answer = co_await std::move(asking);
      verdict = aiTestLooksValid(answer);
    } catch (const std::exception& failure) {
      if (self) shown = aiFailureLabel(self->texts(), failure.what());
      // A thrown failure counts like an unusable answer: the service is marked not ready below.
      verdict = false;
    }
    if (!self) co_return;  // the page closed: the result is dropped
    try {
      // verdict holds a value on both paths, from the answer or from the catch.
      co_await state->choices().markAiVendorReady(vendor, *verdict);
    } catch (const std::exception& failure) {
      // The first failure wins: one from marking is shown only when the test itself reported none.
      if (shown.isEmpty() && self) shown = aiFailureLabel(self->texts(), failure.what());
    }
    // Asked again because the page can also close during the wait for marking.
    if (!self) co_return;
    // Still empty means that nothing threw, so the verdict alone picks the sentence.
    if (shown.isEmpty()) {
      shown = *verdict ? self->texts().pick(QStringLiteral("Connected"), QStringLiteral("Связь есть"), QStringLiteral("已连通"))
                       : self->texts().pick(QStringLiteral("The test did not return a bookkeeping result"),
                                            QStringLiteral("Проверка не вернула запись"),
                                            QStringLiteral("测试没有返回记账结果"));
    }
    // Cleared before the signals, so whoever handles them finds the page ready for another test.
    self->testing_ = false;
    emit self->changed();
    emit self->message(shown);
  });
}

void AiProviderModel::clear() {
  AppState* state = VomaScope::state();
  // A running test would otherwise mark the service ready after its key had been erased.
  if (!state || testing_) return;
  // Forgotten so that typing the same key again counts as new and stores it.
  lastSavedKey_.reset();
  QPointer<AiProviderModel> self(this);
  Pending::start([state, self, vendor = vendor_]() -> QCoro::Task<> {
    co_await state->choices().clearAiVendor(vendor);
    if (self) emit self->cleared();
  });
}

}  // namespace voma
