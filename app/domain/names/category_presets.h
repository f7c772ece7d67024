#pragma once
// The two-level categories a new book starts with, chosen by the kind of book,
// and the repairs and look-ups the state runs over a book's categories.
#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "domain/records/category.h"

namespace voma {

enum class BookScene { daily, business, custom };
inline constexpr std::array<std::string_view, 3> kBookSceneNames{"daily", "business", "custom"};

// The 39 catalog entries of a book in catalog order; named in English or Russian
// when the language code is exactly "en" or "ru", in Chinese otherwise.
std::vector<Category> catalogCategories(const std::string& bookId, std::string_view languageCode = "zh");
// The scene's parents and their children, with an empty book id.
std::vector<Category> sceneCategories(BookScene scene, std::string_view languageCode);
// Gives every parentless leaf a parent of its own ("p-" + its id), emitted before it.
std::vector<Category> attachLevel1(const std::vector<Category>& categories);
// The book's expense category for transfer fees: a fee-named child, preferably
// under a parent with one of the parent names.
std::optional<Category> findTransferFeeCategory(const std::vector<Category>& categories, std::string_view bookId,
                                                const std::set<std::string>& feeNames,
                                                const std::set<std::string>& parentNames);

}  // namespace voma
