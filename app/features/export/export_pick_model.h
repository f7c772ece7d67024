#pragma once
// The pick page of one export filter: the offered groups as the search shows
// them, with the marks of their headers and items, "Select all", and the changes,
// each handed to the export page at once (there is no confirm step).
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "domain/export/export_pick.h"
#include "features/export/book_export.h"

namespace voma {

class ExportPickModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(voma::BookExport* source READ source WRITE setSource NOTIFY changed)
  // BookExport.Filter as a number: 0 expense, 1 income, 2 account, 3 member.
  Q_PROPERTY(int filter READ filter WRITE setFilter NOTIFY changed)
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
  // {section ("" when the heading is not repeated), title, icon, color, face, mark
  // (0 none, 1 some, 2 all), items: [{id, label, second, icon, color, face, checked}]}
  Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
  Q_PROPERTY(bool allPicked READ allPicked NOTIFY changed)
  Q_PROPERTY(bool nothingMatches READ nothingMatches NOTIFY changed)

 public:
  explicit ExportPickModel(QObject* parent = nullptr) : QObject(parent) {}

  BookExport* source() const { return source_; }
  void setSource(BookExport* source);
  int filter() const { return static_cast<int>(filter_); }
  void setFilter(int filter);
  QString query() const { return query_; }
  void setQuery(const QString& query);
  QVariantList groups() const { return rows_; }
  bool allPicked() const;
  bool nothingMatches() const { return shown_.empty() && !trimmedQuery().empty(); }

  Q_INVOKABLE void setOne(int group, const QString& id, bool on);
  Q_INVOKABLE void setGroup(int group, bool on);
  Q_INVOKABLE void setAll(bool on);

 signals:
  void changed();

 private:
  void load();
  void change();
  void rebuild();
  std::string trimmedQuery() const;

  QPointer<BookExport> source_;
  BookExport::Filter filter_ = BookExport::Filter::expense;
  QString query_;
  std::vector<ExportPickGroup> offered_;
  std::vector<ExportPickGroup> shown_;
  ExportIdSet picked_;
  QVariantList rows_;
};

}  // namespace voma
