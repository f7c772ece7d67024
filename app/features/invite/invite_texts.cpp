/*
 * Builds the refusal and hint messages that the invite flows share. Each function hands pick its
 * wordings in the same order, English, Russian, Chinese, and the given localizations decide which
 * one comes back. Nothing is stored, so a caller passes the localizations of its current locale at
 * each call.
 */
#include "features/invite/invite_texts.h"

#include "domain/sync/sync_words.h"
#include "l10n/app_localizations.h"

namespace voma {

QString notADeviceCardText(const AppLocalizations& texts) {
  return texts.pick(
      "Scan the device QR code or paste the complete public key text. The short device code alone cannot be used.",
      "Отсканируйте QR-код устройства или вставьте полный текст открытого ключа. Одного короткого кода устройства "
      "недостаточно.",
      "请扫描设备二维码，或粘贴完整的公钥文本。仅凭设备短码无法添加。");
}

QString deviceAlreadyInBookText(const AppLocalizations& texts) {
  return texts.pick("This device is already in the ledger", "Это устройство уже есть в книге", "该设备已在账本中");
}

QString aliasTakenText(const AppLocalizations& texts) {
  return texts.pick("That alias is already used by a member", "Этот псевдоним уже занят участником",
                    "该备注名已被其他成员使用");
}

QString pickARoleText(const AppLocalizations& texts) {
  return texts.pick("Select at least one role before inviting a device",
                    "Перед приглашением устройства выберите хотя бы одну роль", "邀请设备前请至少选择一个角色");
}

QString deviceLimitText(const AppLocalizations& texts) {
  return texts.pick("Device limit reached. Remove an unused device to add a new one.",
                    "Достигнут предел устройств. Удалите неиспользуемое, чтобы добавить новое.",
                    "设备数量已达上限。请先移除不用的设备再添加。");
}

// Each wording ends in a space because the code is joined on directly after it. The word goes
// through grantErrorCode first, so callers pass the raw outcome word, such as connect after an
// exception.
QString grantNotSentText(const AppLocalizations& texts, const std::optional<std::string>& word) {
  return texts.pick("The grant was not sent. Sync this ledger, then try again. ",
                    "Доступ не отправлен. Сначала синхронизируйте книгу и повторите. ",
                    "授权没有发出去。先同步这本账本，再试一次。 ") +
         QString::fromStdString(grantErrorCode(word));
}

}  // namespace voma
