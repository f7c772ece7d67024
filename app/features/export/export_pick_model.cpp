/*
 * Keeps a working copy of one filter's selection and turns it into rows for QML. A new source or
 * filter reloads the offered groups and the picks; a new query only filters them again. Each pick
 * edits the copy, rebuilds the rows and then passes the whole set to the source.
 */
#include "features/export/export_pick_model.h"

#include <algorithm>

namespace voma {
namespace {

QString text(const std::string& value) { return QString::fromStdString(value); }

// The keys are the names QML reads, so renaming one breaks its delegates without a compile error.
QVariantMap itemRow(const ExportPickItem& item, bool checked) {
  return {{"id", text(item.id)},         {"label", text(item.label)},
          {"second", text(item.secondLine.value_or(""))},
          {"icon", text(item.icon)},     {"color", static_cast<double>(item.color)},
          {"face", item.face},           {"checked", checked}};
}

}  // namespace

void ExportPickModel::setSource(BookExport* source) {
  if (source == source_) return;
  source_ = source;
  load();
}

void ExportPickModel::setFilter(int filter) {
  // The range is checked before the cast, so filter_ holds no value outside the four filters.
  if (filter < 0 || filter > 3 || filter == static_cast<int>(filter_)) return;
  filter_ = static_cast<BookExport::Filter>(filter);
  load();
}

void ExportPickModel::setQuery(const QString& query) {
  if (query == query_) return;
  query_ = query;
  // Picks are left alone, so items hidden by a search stay picked.
  rebuild();
}

std::string ExportPickModel::trimmedQuery() const { return query_.trimmed().toStdString(); }

bool ExportPickModel::allPicked() const {
  const ExportIdSet all = exportPickAll(offered_);
  // std::includes needs both sets in sorted order. It is true for an empty second range, hence the
  // separate test that something is offered.
  return !all.empty() && std::includes(picked_.begin(), picked_.end(), all.begin(), all.end());
}

void ExportPickModel::load() {
  offered_ = source_ ? source_->groupsOf(filter_) : std::vector<ExportPickGroup>{};
  picked_ = source_ ? source_->effectiveSelection(filter_) : ExportIdSet{};
  rebuild();
}

void ExportPickModel::rebuild() {
  shown_ = exportPickFiltered(offered_, trimmedQuery());
  rows_.clear();
  std::optional<std::string> lastSection;
  bool first = true;
  for (const ExportPickGroup& group : shown_) {
    // A heading is sent when it differs from the group before: Cash, Cash, Bank gives "Cash", "",
    // "Bank".
    const bool newSection = group.section && (first || group.section != lastSection);
    first = false;
    lastSection = group.section;
    QVariantList items;
    for (const ExportPickItem& item : group.items) items.append(itemRow(item, picked_.contains(item.id)));
    rows_.append(QVariantMap{{"section", newSection ? text(*group.section) : QString()},
                             {"title", text(group.title.value_or(""))},
                             {"titled", group.title.has_value()},
                             {"icon", text(group.icon)},
                             {"color", static_cast<double>(group.color)},
                             {"mark", static_cast<int>(exportGroupMark(picked_, group))},
                             {"items", items}});
  }
  emit changed();
}

void ExportPickModel::change() {
  rebuild();
  if (source_) source_->choose(filter_, picked_);
}

void ExportPickModel::setOne(int group, const QString& id, bool on) {
  // The index counts the groups as filtered, not as offered: if a search leaves only the fifth
  // group, it is index 0 here.
  if (group < 0 || group >= static_cast<int>(shown_.size())) return;
  exportPickSetOne(picked_, shown_[static_cast<std::size_t>(group)], id.toStdString(), on);
  change();
}

void ExportPickModel::setGroup(int group, bool on) {
  if (group < 0 || group >= static_cast<int>(shown_.size())) return;
  exportPickSetGroup(picked_, shown_[static_cast<std::size_t>(group)], on);
  change();
}

void ExportPickModel::setAll(bool on) {
  // Goes over the offered groups, so an active search does not narrow it. Picked ids that are not
  // offered stay as they are.
  for (const std::string& id : exportPickAll(offered_)) {
    if (on) {
      picked_.insert(id);
    } else {
      picked_.erase(id);
    }
  }
  change();
}

}  // namespace voma
