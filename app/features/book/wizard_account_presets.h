#pragma once
// The starter accounts of the everyday and business scenes of a new book.
#include <string>
#include <vector>

#include "domain/names/category_presets.h"
#include "domain/records/account_draft.h"

namespace voma {

struct AppLocalizations;

// Cash, bank card, WeChat and Alipay in the currency, following the book's base
// currency; none for the custom scene.
std::vector<AccountDraft> wizardAccountPresets(BookScene scene, const AppLocalizations& texts,
                                               const std::string& currency);

}  // namespace voma
