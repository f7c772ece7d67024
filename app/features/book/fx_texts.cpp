/*
 * Turns the rate service's raw status, failure and fetch time into localized lines.
 * fxProviderSubtitle chooses by status between the date line and the failure line, and
 * fxNotUpdatedLine uses the same failure line after a failed attempt. The functions keep no state;
 * their results depend on the arguments and the built-in day alone.
 */
#include "features/book/fx_texts.h"

#include <QStringList>
#include <chrono>

#include "domain/common/date_text.h"
#include "l10n/app_localizations.h"

namespace voma {
namespace {

// The day the built-in rate table was taken.
constexpr std::chrono::year_month_day kSnapshotDay{std::chrono::year{2026}, std::chrono::month{10},
                                                   std::chrono::day{1}};

// The reason is matched as an exact word. Two words for an unsupported currency share one label,
// and a word not listed here, the empty one included, reads as a failed request.
QString reasonLabel(const AppLocalizations& t, const std::string& reason) {
  if (reason == "timeout") return t.pick("Connection timed out", "Время ожидания истекло", "连接超时");
  if (reason == "invalid-key") return t.pick("Invalid key", "Неверный ключ", "密钥无效");
  if (reason == "inactive-account") return t.pick("Account inactive", "Аккаунт неактивен", "账户未激活");
  if (reason == "quota-reached") return t.pick("Quota reached", "Лимит исчерпан", "额度用尽");
  if (reason == "malformed-request") return t.pick("Bad request", "Неверный запрос", "请求无效");
  if (reason == "unsupported-code" || reason == "unknown-code") {
    return t.pick("Unsupported currency", "Валюта не поддерживается", "不支持的货币");
  }
  return t.pick("Request failed", "Запрос не удался", "请求失败");
}

}  // namespace

QString fxProviderLabel(const AppLocalizations& t, const std::string& status) {
  // The match is exact and case-sensitive, so "OK" in capitals would read as not set up.
  if (status == "ok") return t.pick("OK", "Нормально", "正常");
  if (status == "error") return t.pick("Error", "Ошибка", "错误");
  return t.pick("Not set up", "Не настроен", "未配置");
}

// Absent parts are skipped along with their separator: reason "invalid-key" with code 403 and an
// empty message gives "Invalid key · 403".
QString fxFailureLine(const AppLocalizations& t, const FxFailure& failure) {
  QStringList parts{reasonLabel(t, failure.reason)};
  if (failure.code) parts << QString::number(*failure.code);
  if (!failure.message.empty()) parts << QString::fromStdString(failure.message);
  return parts.join(QStringLiteral(" · "));
}

QString fxDataUpdatedAt(const AppLocalizations& t, std::int64_t updatedUnix) {
  const std::string locale = t.localeName.toStdString();
  const std::string day =
      updatedUnix < 1 ? formatDateSkeleton(kSnapshotDay, locale, "yMMMd")
                      : formatDateSkeleton(TimePoint{std::chrono::seconds{updatedUnix}}, locale, "yMMMd");
  return t.pick("Updated ", "Обновлено ", "更新于 ") + QString::fromStdString(day);
}

// The failure is looked at only for "error"; with "ok" a leftover failure is ignored and the date
// is shown.
QString fxProviderSubtitle(const AppLocalizations& t, const std::string& status,
                           const std::optional<FxFailure>& failure, std::int64_t updatedUnix) {
  if (status == "ok") return fxDataUpdatedAt(t, updatedUnix);
  if (status == "error") return failure ? fxFailureLine(t, *failure) : t.pick("Request failed", "Запрос не удался", "请求失败");
  return t.pick("Automatic rate provider", "Автообновление курса", "自动更新汇率提供商");
}

// Takes no status, so a recorded failure is shown whatever the service's status says.
QString fxNotUpdatedLine(const AppLocalizations& t, const std::optional<FxFailure>& failure) {
  return failure ? fxFailureLine(t, *failure) : t.pick("Rates were not updated", "Курс не обновился", "汇率没有更新");
}

}  // namespace voma
