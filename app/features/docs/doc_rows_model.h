#pragma once
// The rows of one inbox tab, in display order: documents and, after the documents
// of the waiting section, the server's hints. A row is formatted only when the
// view asks for it, so that a long inbox opens as fast as a short one.
#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "domain/access/book_doc.h"
#include "domain/sync/sync_objects.h"

namespace voma {

class AppState;

class DocRowsModel : public QAbstractListModel {
  Q_OBJECT
  QML_ANONYMOUS
  Q_PROPERTY(int count READ count NOTIFY countChanged)

 public:
  enum Role {
    sectionRole = Qt::UserRole + 1,
    isHintRole,
    docIdRole,
    titleRole,
    statusRole,
    fileCountRole,
    codeRole,
    amountRole,
    kindRole,
    reasonRole,
    timeRole,
    applicantColorRole,
    applicantIconRole,
    hasApplicantRole,
  };

  // A document by its id (found again in the state when shown), or a hint.
  struct Row {
    QString section;
    std::string docId;
    TodoHint hint;
    bool isHint() const { return docId.empty(); }
  };

  explicit DocRowsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  void reset(std::vector<Row> rows, const QString& localeName);
  int count() const { return static_cast<int>(rows_.size()); }
  // The documents' ids in display order, hints left out.
  QStringList docIds() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 signals:
  void countChanged();

 private:
  QVariant docData(const BookDoc& doc, int role, const AppState& state) const;
  const BookDoc* docOf(const Row& row, const AppState& state) const;
  QVariant hintData(const TodoHint& hint, int role) const;

  std::vector<Row> rows_;
  // Where each document stood in the state's list at the reset; checked on use.
  std::unordered_map<std::string, std::size_t> places_;
  QString localeName_ = QStringLiteral("en");
};

}  // namespace voma
