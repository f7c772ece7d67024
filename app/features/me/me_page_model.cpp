/*
 * Copies the profile, the choices and the lock flag out of the shared state into plain members
 * that the page reads, at construction and again whenever the follower calls back. The setters
 * never touch those members: each starts a pending task on the state's profile, and the page sees
 * the new value only when a later rebuild reads it back. Without a state the setters do nothing.
 */
#include "features/me/me_page_model.h"

#include <QPointer>
#include <QVariantMap>

#include "domain/records/profile_avatars.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "state/app_state.h"
#include "state/pending.h"
#include "state/profile/app_lock.h"
#include "state/profile/app_profile.h"
#include "state/user_choices.h"

namespace voma {
namespace {

QString themeWord(ThemeMode mode) {
  switch (mode) {
    case ThemeMode::light: return QStringLiteral("light");
    case ThemeMode::dark: return QStringLiteral("dark");
    // Leaves the switch for the shared return below, so a value outside the three also reads as
    // "system".
    case ThemeMode::system: break;
  }
  return QStringLiteral("system");
}

}  // namespace

MePageModel::MePageModel(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {
  rebuild();
}

MePageModel::~MePageModel() = default;

QString MePageModel::languageChoice(const std::optional<std::string>& override) {
  // No override becomes the empty code, which matches none of the three languages and so shows as
  // "system".
  const std::string code = override.value_or("");
  if (code == "zh" || code == "en" || code == "ru") return QString::fromStdString(code);
  return QStringLiteral("system");
}

void MePageModel::rebuild() {
  // Without a state the members keep their earlier or default values, and the avatar list is still
  // built from them.
  if (const AppState* state = VomaScope::state()) {
    const AppProfile& profile = state->profile();
    name_ = QString::fromStdString(profile.name());
    icon_ = QString::fromStdString(profile.icon());
    color_ = QColor::fromRgba(static_cast<QRgb>(profile.color()));
    themeMode_ = themeWord(profile.themeMode);
    language_ = languageChoice(profile.localeOverride);
    languageCode_ = profile.localeOverride ? QString::fromStdString(*profile.localeOverride) : QStringLiteral("system");
    aiOn_ = state->choices().aiSettings().enabled;
    lockOn_ = state->appLock().on;
  }
  // The colour is unsigned before it is widened, so the opaque default 0xff1b4d3e is looked up as
  // 4279979326 and not as a negative number.
  const std::optional<std::size_t> chosen =
      profileAvatarIndex(icon_.toStdString(), static_cast<std::int64_t>(color_.rgba()));
  avatars_.clear();
  for (std::size_t at = 0; at < kProfileAvatars.size(); ++at) {
    const ProfileAvatar& avatar = kProfileAvatars[at];
    // An empty optional equals no index, so a profile whose icon and colour match no offered
    // avatar leaves every entry unselected.
    avatars_.append(QVariantMap{{"icon", QString::fromUtf8(avatar.icon.data(), static_cast<int>(avatar.icon.size()))},
                                {"color", QColor::fromRgba(static_cast<QRgb>(avatar.color))},
                                {"selected", chosen == at}});
  }
  emit changed();
}

void MePageModel::rename(const QString& name) {
  QPointer<AppState> state(VomaScope::state());
  if (!state) return;
  Pending::start([state, given = name.toStdString()]() -> QCoro::Task<> { co_await state->profile().update(given); });
}

void MePageModel::pickAvatar(const QString& icon, const QColor& color) {
  QPointer<AppState> state(VomaScope::state());
  if (!state) return;
  Pending::start([state, key = icon.toStdString(), argb = static_cast<std::int64_t>(color.rgba())]() -> QCoro::Task<> {
    // The absent name means this update carries only the icon and the colour.
    co_await state->profile().update(std::nullopt, key, argb);
  });
}

void MePageModel::setTheme(const QString& mode) {
  QPointer<AppState> state(VomaScope::state());
  if (!state) return;
  // Any word other than "light" and "dark" selects the system theme.
  const ThemeMode chosen = mode == "light" ? ThemeMode::light : mode == "dark" ? ThemeMode::dark : ThemeMode::system;
  Pending::start([state, chosen]() -> QCoro::Task<> { co_await state->profile().setThemeMode(chosen); });
}

void MePageModel::setLanguage(const QString& code) {
  QPointer<AppState> state(VomaScope::state());
  if (!state) return;
  // Stays empty for "system". A code such as "de" is passed on as it is; once stored, it shows as
  // "system" in language_ and as "de" in languageCode_.
  std::optional<std::string> locale;
  if (code != "system") locale = code.toStdString();
  Pending::start([state, locale]() -> QCoro::Task<> { co_await state->profile().setLocaleOverride(locale); });
}

}  // namespace voma
