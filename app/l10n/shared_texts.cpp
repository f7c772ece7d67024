/*
 * Holds one table of common words in English, Russian and Chinese and finds a row by its name. The
 * table is built on the first lookup and stays unchanged afterwards, so callers receive a pointer
 * into it instead of a copy.
 */
#include "l10n/shared_texts.h"

#include <vector>

namespace voma {
namespace {

const std::vector<SharedText>& sharedTexts() {
  // Rows are filled by position in the order name, English, Russian, Chinese; two swapped texts
  // would still compile. The names are views of string literals, which live as long as the
  // program.
  static const std::vector<SharedText> texts{
      {"cancel", "Cancel", "Отмена", "取消"},
      {"save", "Save", "Готово", "完成"},
      {"saveRecord", "Save", "Сохранить", "保存"},
      {"confirm", "Confirm", "Подтвердить", "确认"},
      {"ok", "OK", "ОК", "确定"},
      {"retry", "Retry", "Повторить", "重试"},
      {"search", "Search", "Поиск", "搜索"},
      {"clear", "Clear", "Очистить", "清除"},
      {"copied", "Copied", "Скопировано", "已复制"},
      {"delete", "Delete", "Удалить", "删除"},
      {"expense", "Expense", "Расход", "支出"},
      {"income", "Income", "Доход", "收入"},
      {"transfer", "Transfer", "Перевод", "转账"},
      {"accounts", "Accounts", "Счета", "账户"},
      {"members", "Members", "Участники", "成员"},
      {"note", "Note", "Заметка", "备注"},
      {"time", "Time", "Время", "时间"},
      {"attachments", "Attachments", "Вложения", "附件"},
      {"balance", "Balance", "Итог", "结余"},
      {"level1Category", "Level-1 category", "Категория 1 уровня", "一级分类"},
      {"level2Category", "Level-2 category", "Категория 2 уровня", "二级分类"},
      {"reimburse", "Reimburse", "Возмещение", "报销"},
      {"advance", "Advance", "Аванс", "请款"},
      {"collect", "Collect", "Взыскание", "要账"},
      {"payment", "Payment", "Платёж", "付款"},
      {"corporatePayment", "Corporate payment", "Корпоративный платёж", "对公付款"},
      {"privateCloud", "Private cloud", "Частное облако", "私有云"},
      {"syncing", "Syncing", "Синхронизация", "正在同步"},
      {"noPermission", "No permission", "Нет доступа", "没有权限"},
      {"enterAmount", "Enter an amount", "Введите сумму", "请输入金额"},
      {"chooseAccount", "Choose an account", "Выберите счёт", "请选择账户"},
      {"viewerMayNotRecord", "Viewers cannot record transactions", "Наблюдатель не может записывать",
       "观察者不能记账"},
      {"fileCannotBeOpened", "Can't open this file", "Не удалось открыть файл", "打不开这个文件"},
      {"fileTooLarge", "File is too large", "Файл слишком большой", "文件太大"},
      {"attachmentLimit", "Up to 9", "Не больше 9", "最多 9 个"},
  };
  return texts;
}

}  // namespace

// Searches from the top, so of two rows with one name the first would be found. The pointer
// belongs to the table and must not be deleted; it is null when no row matches.
const SharedText* findSharedText(std::string_view name) {
  for (const SharedText& text : sharedTexts()) {
    // Compares the whole name, case included: "save" does not match "saveRecord", and "Save" finds
    // nothing.
    if (text.name == name) return &text;
  }
  return nullptr;
}

}  // namespace voma
