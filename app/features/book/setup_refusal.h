#pragma once
// The notice shown when the state turns a set-up change down: this device's
// member no longer manages the book (the right went while the page was open).
#include <QString>

namespace voma {

class AppLocalizations;

QString setupRefusedNotice(const AppLocalizations& texts);

}  // namespace voma
