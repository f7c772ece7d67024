/*
 * Checks the title hostWindowTitle gives for five locales; the streamed locale tells which row
 * failed, since all share one expectation.
 */
#include <gtest/gtest.h>

#include "window_title.h"

namespace voma {
namespace {

TEST(HostWindowTitle, ChineseInterfacesSayVomaOthersVOMA) {
  const std::pair<const char*, const char*> rows[] = {
      {"zh_CN", "Voma"}, {"zh_TW", "Voma"}, {"en_US", "VOMA"}, {"ru_RU", "VOMA"}, {"C", "VOMA"}};
  for (const auto& [locale, title] : rows) EXPECT_EQ(hostWindowTitle(QLocale(locale)), title) << locale;
}

}  // namespace
}  // namespace voma
