/*
 * Supplies the about page with the shortened application version, the licence rows and the contact
 * address, and opens the mail program for that address. Nothing is cached: each getter works its
 * value out again when called.
 */
#include "features/me/about_info.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QVariantMap>

#include "licence_entries.h"
#include "theme/voma_fonts.h"

namespace voma {

AboutInfo::AboutInfo(QObject* parent) : QObject(parent) {}

// A version without "+" comes back whole, and an empty one stays empty.
QString AboutInfo::shownVersion(const QString& version) { return version.section(QLatin1Char('+'), 0, 0).trimmed(); }

QString AboutInfo::version() const { return shownVersion(QCoreApplication::applicationVersion()); }

QVariantList AboutInfo::licences() const {
  QVariantList rows;
  for (const LicenceEntry& entry : licenceEntries(assetsFolder())) {
    rows.append(QVariantMap{{"name", entry.packages.join(QStringLiteral(", "))}, {"text", entry.text}});
  }
  return rows;
}

QString AboutInfo::contactAddress() const { return QStringLiteral(VOMA_CONTACT_ADDRESS); }

void AboutInfo::mailContact() const {
  const QString address = contactAddress();
  if (address.isEmpty()) return;
  QUrl link;
  // Scheme and path are set apart, so the address is taken as a literal path and a "?" in it does
  // not start a query.
  link.setScheme(QStringLiteral("mailto"));
  link.setPath(address);
  if (link.isValid()) QDesktopServices::openUrl(link);
}

}  // namespace voma
