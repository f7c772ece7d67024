#pragma once
// Collecting an export's three sheets on the UI thread: each transaction's row,
// then its files, read one at a time and checked against their recorded size;
// pictures beside their rows, other files (and pictures no decoder knows) as
// packaged files. The bar moves by the bytes done (domain/export/export_progress.h).
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "domain/common/lifetime.h"
#include "domain/crypto/book_crypto.h"
#include "domain/export/export_rows.h"
#include "domain/export/export_selection.h"
#include "domain/export/xlsx_model.h"
#include "l10n/export_labels.h"

namespace voma {

// An attachment that could not be read whole; the run stops without a file.
class ExportFileFailure : public std::runtime_error {
 public:
  explicit ExportFileFailure(std::string name)
      : std::runtime_error("attachment not readable: " + name), fileName(std::move(name)) {}
  std::string fileName;
};

// The sheet names, headers and column labels in the interface's language.
struct ExportSheetWords {
  std::string expense, income, transfer;
  std::vector<std::string> flowHeader;      // 9 columns
  std::vector<std::string> transferHeader;  // 10 columns
  std::string images;
  std::string hiddenAccount;
};
ExportSheetWords exportSheetWords(const QString& localeName);

struct ExportCollection {
  ExportSplit split;
  bool attachments = false;
  bool images = false;
  BookExportLabels labels;
  ExportSheetWords words;
  ExportLabels texts;
  // The file's bytes; onDownload is called just before a download from the cloud.
  std::function<QCoro::Task<std::optional<Bytes>>(TxFile file, std::function<void()> onDownload)> readFile;
  // Shows a stage: its label, and the bar when a value is given.
  std::function<void(const QString& label, std::optional<double> progress)> stage;
  // The run; the collection unwinds with OwnerGone once it has ended.
  std::optional<LifeWatch> owner;
};

// Expense, income and transfer, always all three. Throws ExportFileFailure.
QCoro::Task<std::vector<XlsxSheet>> collectExportSheets(ExportCollection collection);

}  // namespace voma
