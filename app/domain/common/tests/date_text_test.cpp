// Date formatters made on one thread and handed to another.
#include <gtest/gtest.h>

#include <thread>

#include "domain/common/date_text.h"

namespace voma {
namespace {

// A thread that takes formatters made elsewhere writes every date as it would
// with formatters of its own, for the locales and skeletons taken and the others.
TEST(DateTextTest, FormattersMadeOnAnotherThreadWriteAsTheTakersOwn) {
  const TimePoint at = Clock::fromMillis(1'700'000'000'000);
  const std::vector<std::string> locales{"zh_CN", "zh-CN", "en", "ru"};
  const std::vector<std::string> skeletons{"yMMMd", "Hm", "MMMd"};
  const auto writeAll = [&] {
    std::vector<std::string> texts;
    for (const std::string& locale : locales) {
      for (const std::string& skeleton : skeletons) texts.push_back(formatDateSkeleton(at, locale, skeleton));
    }
    return texts;
  };
  std::vector<std::string> own;
  std::thread([&] { own = writeAll(); }).join();

  MadeDateFormats made;
  std::thread([&] { made = makeDateFormats("zh-CN", {"yMMMd", "Hm"}); }).join();
  std::vector<std::string> taken;
  std::thread([&] {
    takeDateFormats(std::move(made));
    taken = writeAll();
  }).join();
  EXPECT_EQ(taken, own);
  EXPECT_NE(own[0], own[6]);  // the Chinese and English dates differ
}

}  // namespace
}  // namespace voma
