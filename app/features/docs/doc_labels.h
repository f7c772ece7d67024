#pragma once
// How documents of the approval flow are named on screen: by kind ("Reimburse",
// "Payment" …, "Corporate payment" for a corporate payment) and by status, the
// titles of entries a settled document posted, and the events of its timeline.
#include <QString>
#include <QtGlobal>
#include <optional>
#include <string>
#include <vector>

#include "domain/access/book_doc.h"
#include "domain/access/permission_group.h"
#include "domain/records/account.h"
#include "domain/records/category.h"
#include "l10n/app_localizations.h"

namespace voma {

QString docKindLabel(const AppLocalizations& texts, BookDocKind kind);
QString docLabel(const AppLocalizations& texts, const BookDoc& doc);
QString docStatusLabel(const AppLocalizations& texts, BookDocStatus status);
QString settledTxTitle(const AppLocalizations& texts, const BookDoc& doc, TxType type);
QString docFlowTitle(const AppLocalizations& texts, const BookDoc& doc);
QString docEventLabel(const AppLocalizations& texts, const QString& action);
QString docStepLabel(const AppLocalizations& texts, DocStepType type);
// The kind of a server to-do hint ("payment_corp" is a corporate payment); none for a word of no kind.
std::optional<QString> docPushKindLabel(const AppLocalizations& texts, const std::string& kindWord);
// What a timeline row shows: a submission without files of its own shows the document's.
std::vector<TxFile> docEventFiles(const BookDoc& doc, const BookDocEvent& event);

// A seeded role keeps its title in every language until the user renames it.
QString permGroupTitle(const AppLocalizations& texts, const PermissionGroup& group);
// Its note likewise: in the interface language while it is the note the role was
// seeded with, the stored text once the user has changed it.
QString permGroupNote(const AppLocalizations& texts, const PermissionGroup& group);
// "Parent-Child", or the category's own name; empty without a named category.
QString docCategoryPath(const std::optional<Category>& category, const std::optional<Category>& parent);
// An advance shows its receiving account's currency; everything else the book's.
QString docAmountCode(const std::optional<Account>& account, const QString& fallbackCode, BookDocKind kind);

// The font of a document's headline amount: the given base size, or the theme's
// medium title (16) without one, raised so the amount leads the page: by 4 on a
// desktop system, by 2 on a phone, whose screens sit closer to the eye.
struct DocAmountFont {
  int pixelSize = 16;
  bool medium = true;
  bool operator==(const DocAmountFont&) const = default;
};
DocAmountFont docAmountTextStyle(std::optional<int> basePixelSize, bool desktop);
// Whether this build runs on a desktop system (Windows, macOS, Linux).
bool runsOnDesktop();

// The two colours (ARGB) of a status tag.
struct DocTone {
  quint32 background = 0;
  quint32 foreground = 0;
  bool operator==(const DocTone&) const = default;
};
DocTone docStatusTone(BookDocStatus status, bool dark);

}  // namespace voma
