/*
 * Decides how sync activity and error words read to the user, and which keys are listed after a
 * failure. Error words are first reduced to a class by syncStatusCode, and the texts and icons
 * depend on that class. The icon and the label test the same facts in the same order, a running
 * sync, then an error, then waiting items, so a change to one usually needs the other. The
 * functions hold no state.
 */
#include "features/home/sync_status_rules.h"

#include "domain/sync/sync_status_code.h"

namespace voma {
namespace {

// An error word that is set but empty counts as no error.
bool hasError(const SyncActivity& a) { return a.lastError && !a.lastError->empty(); }

}  // namespace

QString syncStatusText(const AppLocalizations& t, const std::optional<std::string>& word) {
  const std::string klass = syncStatusCode(word.value_or(""));
  if (klass == "partial")
    return t.pick("Some records are still pending sync. Retrying automatically.",
                  "Часть записей ещё не синхронизирована. Повторим автоматически.", "部分记录尚未同步，将自动重试");
  if (klass == "attachment_missing")
    return t.pick("Some attachments are unavailable on this device. Restore them and retry.",
                  "Некоторые вложения недоступны на этом устройстве. Восстановите их и повторите попытку.",
                  "部分附件未保存在本机，无法完成同步；请恢复附件后重试");
  if (klass == "connect") return t.pick("Couldn't reach the cloud", "Не удалось подключиться к облаку", "连接云端失败");
  if (klass == "forbidden") return t.pick("No permission", "Нет доступа", "没有权限");
  if (klass == "missing") return t.pick("Ledger not found", "Книга не найдена", "账本不存在");
  if (klass == "read") return t.pick("Couldn't read the cloud", "Не удалось прочитать облако", "读取云端失败");
  if (klass == "exists")
    return t.pick("A few new ids were still taken, so the cloud ledger was not overwritten. To rejoin the old one, "
                  "have another owner device invite this device.",
                  "Несколько новых номеров тоже заняты, облачная книга не перезаписана. Чтобы вернуться к прежней, "
                  "другое устройство владельца должно пригласить это.",
                  "换了几次编号，云端仍被占用，没有覆盖那本账。要回到原来的账，请另一台主人设备邀请这台。");
  // Any class not named above, a new one included, reads as a failure to send.
  return t.pick("Couldn't send to the cloud", "Не удалось отправить в облако", "提交云端失败");
}

QString syncActivityIcon(const SyncActivity& a) {
  // A visible run comes before the last error, so a retry shows as syncing while the old error is
  // still stored.
  if (a.visible) return QStringLiteral("cloud_sync");
  if (hasError(a)) return syncStatusCode(*a.lastError) == "connect" ? QStringLiteral("cloud_off") : QStringLiteral("cloud_queue");
  if (a.hasPending) return QStringLiteral("cloud_upload");
  // A notice without pending items keeps the upload icon; "cloud_done" needs no error, nothing
  // pending, no notice and a complete sync.
  if (!a.hasFailNotice) return a.hasLastSync ? QStringLiteral("cloud_done") : QStringLiteral("cloud");
  return QStringLiteral("cloud_upload");
}

QString syncActivityLabel(const AppLocalizations& t, const SyncActivity& a) {
  const QString waiting = t.pick("Waiting to sync", "Ожидает синхронизации", "等待同步");
  if (a.visible) return t.pick("Syncing", "Синхронизация", "正在同步");
  if (hasError(a)) {
    const std::string klass = syncStatusCode(*a.lastError);
    if (klass == "connect") return t.pick("Temporarily offline", "Временно нет подключения", "暂时无法连接");
    // These classes ask the user to act. The rest, such as "partial" or "read", show as waiting.
    if (klass == "forbidden" || klass == "missing" || klass == "attachment_missing" || klass == "exists")
      return t.pick("Needs attention", "Требуется действие", "需要处理");
    return waiting;
  }
  if (!a.hasPending && !a.hasFailNotice) {
    return a.hasLastSync ? t.pick("Synced", "Синхронизировано", "已同步")
                         : t.pick("Not synced yet", "Ещё не синхронизировано", "尚未同步");
  }
  return waiting;
}

QStringList mergeSyncFailKeys(const QStringList& pending, const QStringList& noticeKeys) {
  QStringList merged = pending;
  for (const QString& key : noticeKeys) {
    const bool shown = key == QLatin1String("cover") || key.startsWith(QLatin1String("doc:"));
    // Testing against the merged list also drops repeats within the notice. Pending "tx:1" with
    // notice keys "tx:2", "doc:3", "doc:3" gives "tx:1", "doc:3".
    if (shown && !merged.contains(key)) merged.append(key);
  }
  return merged;
}

QStringList visibleSyncFailKeys(bool bookExists, const QStringList& pending, const QStringList& noticeKeys) {
  if (!bookExists) return {};
  return mergeSyncFailKeys(pending, noticeKeys);
}

}  // namespace voma
