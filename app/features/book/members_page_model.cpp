/*
 * Turns the open book's members into the nested variant maps that QML lists. The constructor, the
 * setters, a toggle and the callback given to the state follower all end in one rebuild, which
 * reads the state afresh, groups the members and emits a single change signal. The picked ids are
 * kept outside that snapshot, so a rebuild only reads them to set the ticks.
 */
#include "features/book/members_page_model.h"

#include <QVariantMap>
#include <algorithm>

#include "domain/common/white_space.h"
#include "features/book/member_sections.h"
#include "features/docs/doc_labels.h"
#include "features/shell/state_follower.h"
#include "features/shell/voma_scope.h"
#include "l10n/app_localizations.h"
#include "state/app_state.h"
#include "state/members/book_members.h"

namespace voma {
namespace {

QString sectionTitle(const AppLocalizations& t, const MemberSection& section, const std::vector<PermissionGroup>& groups) {
  QString name;
  if (section.kind == MemberSection::Kind::owners) {
    name = t.pick("Owner", "Владелец", "所有者");
  } else if (section.kind == MemberSection::Kind::ungrouped) {
    name = t.pick("Ungrouped", "Без роли", "未分组");
  } else {
    // Sections are built from this same list, so the role is found; an unmatched id would leave
    // the name empty and show the count alone.
    const auto group = std::find_if(groups.begin(), groups.end(),
                                    [&](const PermissionGroup& g) { return g.id == section.groupId; });
    if (group != groups.end()) name = permGroupTitle(t, *group);
  }
  // One form for every count, 1 included.
  return name + t.pick(" · %1 people", " · %1 чел.", " · %1 人").arg(section.members.size());
}

// The first case that applies wins, so a note hides both the owner word and the unbound hint. A
// note of nothing but spaces counts as absent.
QString memberSubtitle(const AppLocalizations& t, const Person& member) {
  const std::string note(trimWhiteSpace(member.note.value_or(std::string())));
  if (!note.empty()) return QString::fromStdString(note);
  if (member.role == MemberRole::owner) return t.pick("Owner", "Владелец", "所有者");
  if (member.isPlaceholder()) {
    return t.pick("Unbound · Collaborate after cloud", "Не привязан · Совместная работа после облака", "未绑定 · 上云后协作");
  }
  return {};
}

// The prefix keeps role keys apart from the two fixed ones: a role whose id is "owners" gets
// "role_owners".
QString sectionKey(const MemberSection& section) {
  switch (section.kind) {
    case MemberSection::Kind::owners: return QStringLiteral("owners");
    case MemberSection::Kind::ungrouped: return QStringLiteral("ungrouped");
    case MemberSection::Kind::role: break;
  }
  return QStringLiteral("role_") + QString::fromStdString(section.groupId);
}

}  // namespace

MembersPageModel::MembersPageModel(QObject* parent)
    : QObject(parent), follower_(std::make_unique<StateFollower>([this] { rebuild(); })) {
  rebuild();
}

// Defaulted here because the header only declares StateFollower, and the unique_ptr needs the
// complete type to delete it.
MembersPageModel::~MembersPageModel() = default;

void MembersPageModel::setLocaleName(const QString& name) {
  if (name == localeName_) return;
  localeName_ = name;
  rebuild();
}

QStringList MembersPageModel::picked() const {
  QStringList ids;
  for (const std::string& id : picked_) ids.append(QString::fromStdString(id));
  return ids;
}

void MembersPageModel::setPicked(const QStringList& ids) {
  picked_.clear();
  for (const QString& id : ids) {
    // Repeats are dropped because a toggle erases one occurrence only: with an id stored twice,
    // unticking it would leave it ticked.
    if (std::find(picked_.begin(), picked_.end(), id.toStdString()) == picked_.end()) picked_.push_back(id.toStdString());
  }
  rebuild();
}

void MembersPageModel::toggle(const QString& memberId) {
  togglePickedId(picked_, memberId.toStdString());
  rebuild();
}

void MembersPageModel::rebuild() {
  sections_.clear();
  const AppState* state = VomaScope::state();
  if (!state) {
    // The signal goes out without a state too, so that bound views let go of the old sections.
    emit changed();
    return;
  }
  const AppLocalizations& t = lookupAppLocalizations(localeName_);
  const BookMembers& members = state->members();
  const std::string bookId = state->currentBookId;
  const std::vector<PermissionGroup> groups = members.groupsOf(bookId);
  manages_ = members.managesBook(bookId);
  cloud_ = state->isCloudBook();
  const bool ownerViewing = members.meOf(bookId).role == MemberRole::owner;
  for (const MemberSection& section : memberSections(members.membersOf(bookId), groups)) {
    QVariantList rows;
    for (const Person& member : section.members) {
      const bool owner = member.role == MemberRole::owner;
      rows.append(QVariantMap{
          {"id", QString::fromStdString(member.id)},
          {"title", QString::fromStdString(members.memberLabel(member))},
          {"subtitle", memberSubtitle(t, member)},
          {"color", QVariant::fromValue(static_cast<qint64>(member.color))},
          {"icon", QString::fromStdString(member.icon)},
          {"owner", owner},
          {"opens", owner ? ownerViewing : manages_},
          {"ticked", std::find(picked_.begin(), picked_.end(), member.id) != picked_.end()},
      });
    }
    sections_.append(QVariantMap{{"key", sectionKey(section)}, {"title", sectionTitle(t, section, groups)}, {"rows", rows}});
  }
  emit changed();
}

}  // namespace voma
