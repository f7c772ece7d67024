/*
 * Builds the sheets in one coroutine chain: a plan describes each sheet, and a single Collector
 * runs the plans in turn, adding a row and then that transaction's files. The collection stays in
 * the outer coroutine's frame, and the plans and the Collector refer to it there. Progress and
 * file counts run across the sheets, not per sheet. After each wait the owner is checked, so a run
 * that has ended unwinds instead of going on.
 */
#include "features/export/export_sheets.h"

#include <QCoro/QCoroTimer>
#include <chrono>
#include <set>

#include "domain/export/export_progress.h"
#include "features/export/export_picture.h"
#include "l10n/app_localizations.h"

namespace voma {
namespace {

using RowBuilder = std::vector<std::string> (*)(const Tx&, const BookExportLabels&);

// The transactions are borrowed from the collection, which must outlive the plan. Numeric holds
// zero-based column indexes into the header.
struct SheetPlan {
  std::string name;
  const std::vector<Tx>* transactions;
  std::vector<std::string> header;
  std::vector<double> widths;
  std::set<int> numeric;
  RowBuilder row;
};

std::string text(const QString& value) { return value.toStdString(); }

// Runs one collection; keeps the counts the progress and the k/n labels need.
class Collector {
 public:
  // Totals are taken over all three lists before any work starts. With two expense files and one
  // transfer file the labels run 1/3, 2/3, 3/3 across the sheets.
  explicit Collector(ExportCollection& c) : c_(c), progress_(rowCount(c.split), filesOf(c)) {
    fileCount_ = static_cast<int>(filesOf(c).size());
  }

  // The plan is taken by value so that it lives in this coroutine's frame across the waits.
  QCoro::Task<XlsxSheet> sheet(SheetPlan plan) {
    XlsxSheet sheet;
    sheet.name = plan.name;
    sheet.dateColumns = {0};
    sheet.numericColumns = plan.numeric;
    sheet.columnWidths = plan.widths;
    sheet.attachmentColumnLabel = text(c_.texts.exportAttachmentColumn);
    sheet.imageColumnLabel = c_.words.images;
    sheet.rows.push_back(plan.header);
    for (std::size_t i = 0; i < plan.transactions->size(); ++i) {
      const Tx& tx = (*plan.transactions)[i];
      // Row 0 is the header, so the first transaction is row 1. Pictures and attachments use this
      // number to point at their row.
      const int row = static_cast<int>(i) + 1;
      sheet.rows.push_back(plan.row(tx, c_.labels));
      QCoro::Task<> stepping = step(kExportRowUnits, c_.texts.exportPreparingRows);
      co_await std::move(stepping);
      // Must be the same selection as in filesOf, or the file counter would not end at n/n.
      for (const TxFile& file : exportSelectedFiles(tx, c_.attachments, c_.images)) {
        QCoro::Task<> adding = addFile(sheet, file, row);
        co_await std::move(adding);
      }
    }
    co_return sheet;
  }

 private:
  static std::int64_t rowCount(const ExportSplit& split) {
    return static_cast<std::int64_t>(split.expense.size() + split.income.size() + split.transfer.size());
  }
  static std::vector<TxFile> filesOf(const ExportCollection& c) {
    std::vector<TxFile> files;
    for (const auto* list : {&c.split.expense, &c.split.income, &c.split.transfer}) {
      for (const Tx& tx : *list) {
        for (TxFile& file : exportSelectedFiles(tx, c.attachments, c.images)) files.push_back(std::move(file));
      }
    }
    return files;
  }
  QString counted(const QString& label, int k) const {
    return label + QLatin1Char(' ') + QString::number(k) + QLatin1Char('/') + QString::number(fileCount_);
  }

  QCoro::Task<> addFile(XlsxSheet& sheet, const TxFile& file, int row) {
    const int k = filesDone_ + 1;
    c_.stage(counted(c_.texts.exportPreparingFiles, k), std::nullopt);
    std::optional<Bytes> bytes;
    try {
      // The callback takes its own copy of the watch and asks it first, because this Collector may
      // be gone by the time a download starts.
      const LifeWatch owner = *c_.owner;
      auto onDownload = [this, owner, k] {
        if (owner.alive()) c_.stage(counted(c_.texts.exportDownloadingFiles, k), std::nullopt);
      };
      // Built apart from the co_await: GCC 12 mishandles temporaries inside it.
      QCoro::Task<std::optional<Bytes>> reading = c_.readFile(file, onDownload);
      bytes = co_await std::move(reading);
    } catch (const std::exception&) {
      // A failed read is treated like a missing file and reported below as ExportFileFailure.
      bytes.reset();
    }
    // Comes before the failure test, so a run that ended during the read unwinds as ended and does
    // not report a broken file.
    c_.owner->check();
    // An empty file never passes. A recorded size below 1 counts as unknown: 2000 bytes pass
    // against a recorded 0 but fail against 2048.
    const bool whole = bytes && !bytes->empty() &&
                       (file.size < 1 || file.size == static_cast<std::int64_t>(bytes->size()));
    if (!whole) throw ExportFileFailure(file.name);
    // Puts the label back, since the callback may have changed it to downloading.
    c_.stage(counted(c_.texts.exportPreparingFiles, k), std::nullopt);
    std::string content(bytes->begin(), bytes->end());
    std::optional<XlsxImage> picture;
    // The content is only read here, so when no picture results it is still intact to be moved
    // into the attachments.
    if (isExportImage(file)) picture = exportPicture(content, row);
    if (picture) {
      sheet.images.push_back(std::move(*picture));
    } else {
      sheet.attachments.push_back({row, file.name, std::move(content)});
    }
    // Counted before the step, so its label shows the number of files finished, the same k as
    // above.
    filesDone_ += 1;
    QCoro::Task<> stepping = step(exportFileWeight(file), counted(c_.texts.exportPreparingFiles, filesDone_));
    co_await std::move(stepping);
  }

  // Redraws only when the bar moved enough, and lets the dialog paint.
  QCoro::Task<> step(std::int64_t units, const QString& label) {
    const std::optional<double> moved = progress_.step(units);
    if (!moved) co_return;
    c_.stage(label, moved);
    // Even a zero wait goes back to the event loop, where the run can end; hence the check right
    // after.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    c_.owner->check();
  }

  ExportCollection& c_;
  ExportProgress progress_;
  int fileCount_ = 0;
  int filesDone_ = 0;
};

}  // namespace

ExportSheetWords exportSheetWords(const QString& localeName) {
  const AppLocalizations& t = lookupAppLocalizations(localeName);
  // The literals hold UTF-8 text, so they are converted explicitly; pick chooses one by the
  // locale.
  const auto w = [&](const char* en, const char* ru, const char* zh) {
    return text(t.pick(QString::fromUtf8(en), QString::fromUtf8(ru), QString::fromUtf8(zh)));
  };
  const std::string date = w("Date", "Дата", "日期"), time = w("Time", "Время", "时间");
  const std::string members = w("Members", "Участники", "成员"), note = w("Note", "Заметка", "备注");
  ExportSheetWords words;
  words.expense = w("Expense", "Расход", "支出");
  words.income = w("Income", "Доход", "收入");
  words.transfer = w("Transfer", "Перевод", "转账");
  // The order of the columns is a contract with exportFlowRow, the widths and the numeric index in
  // the plans; change them together.
  words.flowHeader = {date,
                      time,
                      w("Level-1 category", "Категория 1 уровня", "一级分类"),
                      w("Level-2 category", "Категория 2 уровня", "二级分类"),
                      w("Account", "Счёт", "账户"),
                      w("Amount", "Сумма", "金额"),
                      w("Currency", "Валюта", "币种"),
                      members,
                      note};
  // The same holds here for exportTransferRow, with ten columns because each side has its own
  // account, amount and currency.
  words.transferHeader = {date,
                          time,
                          w("From account", "Счёт списания", "转出账户"),
                          w("Amount out", "Сумма списания", "转出金额"),
                          w("Currency out", "Валюта списания", "转出币种"),
                          w("To account", "Счёт зачисления", "转入账户"),
                          w("Amount in", "Сумма зачисления", "转入金额"),
                          w("Currency in", "Валюта зачисления", "转入币种"),
                          members,
                          note};
  words.images = w("Images", "Изображения", "图片");
  words.hiddenAccount = w("Hidden account", "Скрытый счёт", "隐藏账户");
  return words;
}

// The collection is taken by value on purpose: the frame keeps it alive while the Collector and
// the plans refer to it.
QCoro::Task<std::vector<XlsxSheet>> collectExportSheets(ExportCollection collection) {
  Collector collector(collection);
  const std::vector<double> flowWidths{12, 7, 14, 14, 20, 16, 8, 12, 30};
  const std::vector<double> transferWidths{12, 7, 20, 16, 8, 20, 16, 8, 12, 30};
  const ExportSheetWords& words = collection.words;
  // The index sets mark the amount columns: 5 is the amount in flowHeader, 3 and 6 are the amounts
  // out and in of transferHeader.
  const std::vector<SheetPlan> plans{
      {words.expense, &collection.split.expense, words.flowHeader, flowWidths, {5}, &exportFlowRow},
      {words.income, &collection.split.income, words.flowHeader, flowWidths, {5}, &exportFlowRow},
      {words.transfer, &collection.split.transfer, words.transferHeader, transferWidths, {3, 6}, &exportTransferRow}};
  std::vector<XlsxSheet> sheets;
  // One sheet at a time, since they share the Collector's counters. A file failure leaves the
  // loop, and the sheets gathered so far are discarded.
  for (const SheetPlan& plan : plans) {
    QCoro::Task<XlsxSheet> collecting = collector.sheet(plan);
    sheets.push_back(co_await std::move(collecting));
  }
  co_return sheets;
}

}  // namespace voma
