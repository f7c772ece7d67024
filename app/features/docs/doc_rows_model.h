#pragma once
// The rows of one inbox tab, in display order: documents and, after the documents
// of the waiting section, the server's hints. A row is formatted only when the
// view asks for it, and documents are put in order only as far as rows are asked
// for, so that a long inbox opens as fast as a short one.
#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <cstdint>
#include <optional>
#include <string>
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

  // One section's rows: its documents, listed most recently handled first, then
  // its hints. The documents are the state's own, in any order.
  struct Block {
    QString section;
    std::vector<const BookDoc*> docs;
    std::vector<TodoHint> hints;
  };

  explicit DocRowsModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

  void reset(std::vector<Block> blocks, const QString& localeName);
  int count() const { return count_; }
  // The documents' ids in display order, hints left out.
  QStringList docIds() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 signals:
  void countChanged();

 private:
  // A document by its place in the state's list of documents.
  struct Placed {
    TimePoint handled;
    std::uint32_t place = 0;
  };
  struct Part {
    QString section;
    std::vector<Placed> docs;  // in display order up to `ordered`
    std::size_t ordered = 0;
    std::vector<TodoHint> hints;
  };

  void orderUpTo(Part& part, std::size_t index) const;
  const BookDoc* docAt(const Placed& placed, const AppState& state) const;
  QVariant docData(const BookDoc& doc, int role, const AppState& state) const;
  QVariant hintData(const TodoHint& hint, int role) const;

  mutable std::vector<Part> parts_;
  int count_ = 0;
  // The state's list of documents at the reset; the places hold while it stays.
  const BookDoc* docsBase_ = nullptr;
  std::size_t docsSize_ = 0;
  QString localeName_ = QStringLiteral("en");
};

}  // namespace voma
