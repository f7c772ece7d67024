/*
 * Produces the localized wording for a ledger's cloud and device pages, and decides whether
 * another owner device fits and what follows a cloud deletion's answer. The functions keep no
 * state between calls. Sentences come from `pick`, which takes the English, Russian and Chinese
 * texts in that order. The longest path is affectedRecordRows: for each affected record it joins a
 * local day and an amount into a title, then puts the record's note and its missing file names
 * into the subtitle.
 */
#include "features/clouds/book_data_texts.h"

#include <QStringList>

#include <cstdlib>
#include <set>

#include "domain/common/clock.h"
#include "domain/money/currencies.h"
#include "domain/sync/sync_words.h"
#include "l10n/app_localizations.h"

namespace voma {
namespace {

constexpr std::size_t kMemberDeviceLimit = 5;
constexpr std::size_t kOwnerDeviceLimit = 4;

// Month and day are padded to two digits, so month 3, day 5 ends in "-03-05". The day is that of
// the local calendar, which near midnight can differ from the UTC day.
QString dayText(TimePoint at) {
  const LocalTime local = Clock::toLocal(at);
  return QStringLiteral("%1-%2-%3")
      .arg(local.year)
      .arg(local.month, 2, 10, QLatin1Char('0'))
      .arg(local.day, 2, 10, QLatin1Char('0'));
}

// Each missing file's name once, in the order met.
QString missingNames(const std::vector<TxFile>& files, const BookAttachmentGaps& gaps) {
  std::set<std::string> missing;
  for (const auto& [id, file] : gaps.missing) missing.insert(id);
  QStringList names;
  std::set<std::string> seen;
  for (const TxFile& file : files) {
    // The order of the two tests matters: a name counts as seen only once a missing file carries
    // it. If a present file and a missing one are both called a.jpg, testing the name first would
    // hide the missing one.
    if (!missing.contains(file.id) || !seen.insert(file.name).second) continue;
    names.append(QString::fromStdString(file.name));
  }
  return names.join(QStringLiteral("、"));
}

// The note comes first, the names below it. An empty part adds no line, so names without a note
// get no blank line on top, and a record with neither gets an empty subtitle.
QVariantMap recordRow(const QString& title, const std::string& note, const QString& names) {
  QStringList lines;
  if (!note.empty()) lines.append(QString::fromStdString(note));
  if (!names.isEmpty()) lines.append(names);
  return QVariantMap{{"title", title}, {"subtitle", lines.join(QLatin1Char('\n'))}};
}

}  // namespace

// Either limit alone is enough: 4 member devices with 3 owner devices still leave room, while 4
// with 4, or 5 with 0, do not.
bool ownerDeviceLimitReached(std::size_t memberDevices, std::size_t ownerDevices) {
  return memberDevices >= kMemberDeviceLimit || ownerDevices >= kOwnerDeviceLimit;
}

QString ownerDeviceTitle(const AppLocalizations& texts, const OwnerDevice& device) {
  // A name made only of spaces counts as none and falls back to the device's kind.
  const QString name = QString::fromStdString(device.name).trimmed();
  if (!name.isEmpty()) return name;
  return device.kind == OwnerDeviceKind::phone ? texts.pick("Phone", "Телефон", "手机")
                                               : texts.pick("Desktop", "Компьютер", "电脑");
}

QString ownerDeviceSubtitle(const AppLocalizations& texts, const OwnerDevice& device) {
  const QString state = device.inviteExpiresAt >= 1 ? texts.pick("Waiting to join", "Ждёт подключения", "等待加入")
                                                    : texts.pick("Same access", "Те же права", "同等权限");
  return QString::fromStdString(device.deviceCode) + QStringLiteral(" · ") + state;
}

CloudStep cloudStepOf(const std::optional<std::string>& word) {
  // No word at all means success; an empty word is still an answer and is judged below like the
  // others.
  if (!word) return CloudStep::done;
  return cloudErrorAllowsLocalDrop(word) ? CloudStep::offline : CloudStep::message;
}

QString couldNotDeleteText(const AppLocalizations& texts, const std::string& word) {
  return texts.pick("Could not delete: ", "Не удалось удалить: ", "删除失败：") + QString::fromStdString(word);
}

QString moveErrorText(const AppLocalizations& texts, const std::string& word) {
  if (word == "attachment_missing") {
    return texts.pick("Some attachments are unavailable on this device. Restore them and retry.",
                      "Некоторых вложений нет на этом устройстве. Восстановите их и повторите.",
                      "部分附件在本机不可用，请恢复后重试。");
  }
  if (word == "exists") {
    return texts.pick(
        "A few new ids were still taken, so the cloud ledger was not overwritten. To rejoin the old one, have another "
        "owner device invite this device.",
        "Несколько новых идентификаторов всё ещё заняты, поэтому книга в облаке не перезаписана. Чтобы вернуться к "
        "старой, попросите другое устройство владельца пригласить это.",
        "仍有部分新编号被占用，云端账本未被覆盖。如需重新加入旧账本，请让另一台所有者设备邀请本机。");
  }
  if (word == "locked") {
    return texts.pick("The app lock is still on, so the sync key cannot be opened. Unlock and try again.",
                      "Блокировка приложения ещё включена, ключ синхронизации не открыть. Разблокируйте и повторите.",
                      "应用锁仍开启，无法打开同步密钥。请解锁后重试。");
  }
  // Words without a sentence of their own end here and are shown untranslated after the prefix;
  // for the empty word only the prefix remains.
  return texts.pick("Sync failed: ", "Ошибка синхронизации: ", "同步失败：") + QString::fromStdString(word);
}

QString missingBeforeUploadText(const AppLocalizations& texts, std::size_t count) {
  const QString n = QString::number(count);
  return texts.pick(n + " attachments are not saved on this device. Continuing will remove their links from "
                        "transactions and documents, keep the records, and then upload the complete local copy.",
                    "Вложения не сохранены на этом устройстве: " + n +
                        ". Если продолжить, ссылки на них уберутся из операций и документов, записи останутся, а "
                        "затем загрузится полная локальная копия.",
                    "有 " + n + " 个附件未保存在本机。继续将从流水和单据中移除这些附件链接，保留记录本身，然后上传完整的本地副本。");
}

QString missingBeforeSwitchText(const AppLocalizations& texts, std::size_t count) {
  const QString n = QString::number(count);
  return texts.pick(n + " attachments are not saved on this device. Switching to local will remove their links from "
                        "transactions and documents, while keeping the records themselves. The old cloud will remain "
                        "unchanged.",
                    "Вложения не сохранены на этом устройстве: " + n +
                        ". При переходе на устройство ссылки на них уберутся из операций и документов, сами записи "
                        "останутся. Старое облако не изменится.",
                    "有 " + n + " 个附件未保存在本机。切换到本机将从流水和单据中移除这些附件链接，保留记录本身。旧云端保持不变。");
}

QString minorAmountText(std::int64_t minor, const std::string& currency) {
  const int decimals = currencyDecimals(currency);
  const std::int64_t unit = unitsPerMajor(currency);
  // Division and remainder both truncate toward zero, so each is made positive by itself. With 100
  // units per major and 2 decimals, -1234 gives 12 and 34, hence -12.34. For -5 the whole is 0 and
  // has lost the sign, so the sign is taken from `minor`, giving -0.05.
  const std::uint64_t whole = static_cast<std::uint64_t>(std::llabs(minor / unit));
  const std::uint64_t part = static_cast<std::uint64_t>(std::llabs(minor % unit));
  return QStringLiteral("%1%2.%3")
      .arg(minor < 0 ? QStringLiteral("-") : QString())
      .arg(whole)
      .arg(part, decimals, 10, QLatin1Char('0'));
}

QVariantList affectedRecordRows(const AppLocalizations& texts, const BookAttachmentGaps& gaps,
                                const std::function<std::string(const BookDoc&)>& docCurrency) {
  QVariantList rows;
  const QString dot = QStringLiteral(" · ");
  for (const Tx& tx : gaps.transactions) {
    const QString title = texts.pick("Transaction", "Операция", "流水") + dot + dayText(tx.happenedAt) + dot +
                          QString::fromStdString(tx.currency) + QLatin1Char(' ') +
                          minorAmountText(tx.amountCents, tx.currency);
    rows.append(recordRow(title, tx.note, missingNames(tx.files, gaps)));
  }
  for (const BookDoc& doc : gaps.documents) {
    // Unlike a transaction's title, this one shows no currency code; `docCurrency` only settles
    // the decimals. It is called once per document, so it must hold a function whenever there are
    // documents.
    const QString title = texts.pick("Document", "Документ", "单据") + dot + dayText(doc.happenedAt) + dot +
                          minorAmountText(doc.amountCents, docCurrency(doc));
    rows.append(recordRow(title, doc.reason, missingNames(documentAttachments(doc), gaps)));
  }
  return rows;
}

}  // namespace voma
