#pragma once
// One open account or category picker: the lists it was built with, the query
// typed into its search field, and the rows the panel shows for that query
// (recent row only for a blank query; a section or group only while something
// in it matches; the prompt when nothing is left). Titles are searched in the
// forms prepared once per panel, so a keystroke only compares.
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <vector>

#include "domain/names/search_list.h"
#include "features/compose/pick_lists.h"

namespace voma {

struct PickPanelContent {
  QString recentTitle;
  QString searchHint;
  QString prompt;
  std::vector<PickItem> recent;
  std::vector<PickSection> sections;
  QString selectedId;
  bool canAdd = false;
};

class PickPanelModel : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the entry sheet")
  Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY rowsChanged)
  // Each row: {kind: "heading" | "groupHeading" | "grid", title, items: [{id, title, icon, color}]}.
  Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
  Q_PROPERTY(bool empty READ empty NOTIFY rowsChanged)
  Q_PROPERTY(QString prompt READ prompt CONSTANT)
  Q_PROPERTY(QString searchHint READ searchHint CONSTANT)
  Q_PROPERTY(QString selectedId READ selectedId CONSTANT)
  Q_PROPERTY(bool canAdd READ canAdd CONSTANT)

 public:
  explicit PickPanelModel(PickPanelContent content, QObject* parent = nullptr);

  QString query() const { return query_; }
  void setQuery(const QString& query);
  QVariantList rows() const { return rows_; }
  bool empty() const { return rows_.isEmpty(); }
  QString prompt() const { return content_.prompt; }
  QString searchHint() const { return content_.searchHint; }
  QString selectedId() const { return content_.selectedId; }
  bool canAdd() const { return content_.canAdd; }
  const PickPanelContent& content() const { return content_; }

 signals:
  void rowsChanged();

 private:
  void rebuild();

  PickPanelContent content_;
  SearchList titles_;  // recent items first, then every section's items in order
  QString query_;
  QVariantList rows_;
};

}  // namespace voma
