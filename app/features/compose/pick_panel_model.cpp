/*
 * Flattens a picker's content into the heading and grid rows that QML draws, and does so again
 * whenever the query changes. The titles are collected once, in a fixed order, and the search
 * answers with positions in that list. rebuild walks the content in the same order and counts
 * along, which ties each item to its match.
 */
#include "features/compose/pick_panel_model.h"

#include <QVariantMap>

#include "domain/common/white_space.h"

namespace voma {
namespace {

// The order here must stay that of the surviving calls in rebuild. With two recent items and three
// loose ones in the first section, the loose ones hold positions 2 to 4.
std::vector<std::string> allTitles(const PickPanelContent& content) {
  std::vector<std::string> titles;
  for (const PickItem& item : content.recent) titles.push_back(item.title);
  for (const PickSection& section : content.sections) {
    for (const PickItem& item : section.items) titles.push_back(item.title);
    for (const PickGroup& group : section.groups) {
      for (const PickItem& item : group.items) titles.push_back(item.title);
    }
  }
  return titles;
}

QVariantMap tile(const PickItem& item) {
  return {{"id", QString::fromStdString(item.id)},
          {"title", QString::fromStdString(item.title)},
          {"icon", QString::fromStdString(item.icon)},
          {"color", QVariant::fromValue(static_cast<qint64>(item.color))}};
}

QVariantMap row(const char* kind, const std::string& title, QVariantList items = {}) {
  return {{"kind", QString::fromLatin1(kind)}, {"title", QString::fromStdString(title)}, {"items", items}};
}

}  // namespace

// titles_ is built from content_, not from the moved-from parameter; this relies on content_ being
// declared first in the class.
PickPanelModel::PickPanelModel(PickPanelContent content, QObject* parent)
    : QObject(parent), content_(std::move(content)), titles_(allTitles(content_)) {
  rebuild();
}

void PickPanelModel::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  rebuild();
  emit rowsChanged();
}

void PickPanelModel::rebuild() {
  const std::string query = query_.toStdString();
  std::vector<bool> matched(titles_.size(), false);
  for (const std::size_t at : titles_.filter(query)) matched[at] = true;
  std::size_t at = 0;
  const auto surviving = [&](const std::vector<PickItem>& items) {
    QVariantList tiles;
    for (const PickItem& item : items) {
      // The position advances for items that don't match too, otherwise every later item would
      // read its neighbour's flag.
      if (matched[at++]) tiles.push_back(tile(item));
    }
    return tiles;
  };

  rows_.clear();
  // Runs even when a typed query hides the recent row, because it also moves the position past the
  // recent titles.
  const QVariantList recent = surviving(content_.recent);
  if (!recent.isEmpty() && trimWhiteSpace(query).empty()) {
    rows_.push_back(row("heading", content_.recentTitle.toStdString()));
    rows_.push_back(row("grid", {}, recent));
  }
  for (const PickSection& section : content_.sections) {
    QVariantList sectionRows;
    const QVariantList loose = surviving(section.items);
    if (!loose.isEmpty()) sectionRows.push_back(row("grid", {}, loose));
    for (const PickGroup& group : section.groups) {
      const QVariantList tiles = surviving(group.items);
      if (tiles.isEmpty()) continue;
      sectionRows.push_back(row("groupHeading", group.title));
      sectionRows.push_back(row("grid", {}, tiles));
    }
    // The section's rows are gathered first, so that its heading is added only when something
    // stands under it.
    if (sectionRows.isEmpty()) continue;
    rows_.push_back(row("heading", section.title));
    rows_.append(sectionRows);
  }
}

}  // namespace voma
