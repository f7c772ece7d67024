/*
 * Supplies the wording of the export in three languages. Each builder fills one complete set, and
 * exportLabelsFor() keeps the sets for the life of the program and returns a reference to the one
 * that fits the locale name.
 */
#include "l10n/export_labels.h"

namespace voma {
namespace {

ExportLabels english() {
  // The texts are matched to fields by position alone. As all of them are QString, two swapped
  // lines would still compile, so the three builders must keep the same order. The "%1" in the
  // last two is left for the caller to fill in.
  return {QStringLiteral("Export attachments"),
          QStringLiteral("Export transactions and their non-image attachments"),
          QStringLiteral("Preparing transactions"),
          QStringLiteral("Preparing images/attachments"),
          QStringLiteral("Downloading images/attachments"),
          QStringLiteral("Generating workbook"),
          QStringLiteral("Workbook ready"),
          QStringLiteral("Attachments"),
          QStringLiteral("Confirm export"),
          QStringLiteral("Estimated export size: %1. This may take a while!"),
          QStringLiteral("Could not read attachment “%1”. Export was not completed. Restore the file or reconnect "
                         "to the cloud and retry.")};
}

ExportLabels russian() {
  return {QStringLiteral("Экспорт вложений"),
          QStringLiteral("Экспорт операций и их вложений без изображений"),
          QStringLiteral("Подготовка операций"),
          QStringLiteral("Подготовка изображений и вложений"),
          QStringLiteral("Загрузка изображений и вложений"),
          QStringLiteral("Создание таблицы"),
          QStringLiteral("Таблица готова"),
          QStringLiteral("Вложения"),
          QStringLiteral("Подтвердить экспорт"),
          QStringLiteral("Ожидаемый размер: %1. Экспорт может занять длительное время!"),
          QStringLiteral("Не удалось прочитать вложение «%1». Экспорт не завершён. Восстановите файл или "
                         "подключитесь к облаку и повторите.")};
}

ExportLabels chinese() {
  return {QStringLiteral("导出附件"),
          QStringLiteral("导出流水及其附件（不含图片）"),
          QStringLiteral("正在整理流水"),
          QStringLiteral("正在准备图片/附件"),
          QStringLiteral("正在下载图片/附件"),
          QStringLiteral("正在生成表格"),
          QStringLiteral("表格已生成"),
          QStringLiteral("附件"),
          QStringLiteral("确认导出"),
          QStringLiteral("本次导出预计 %1，时间较长！"),
          QStringLiteral("无法读取附件“%1”，导出未完成。请恢复文件或连接云端后重试。")};
}

}  // namespace

const ExportLabels& exportLabelsFor(const QString& localeName) {
  static const ExportLabels en = english();
  static const ExportLabels ru = russian();
  static const ExportLabels zh = chinese();
  // The name is compared by its beginning and by case, without being normalized: "zh_TW" gets the
  // Chinese set, and a name matching neither prefix, an empty one included, gets English.
  if (localeName.startsWith(QLatin1String("zh"))) return zh;
  if (localeName.startsWith(QLatin1String("ru"))) return ru;
  return en;
}

}  // namespace voma
