/*
 * Walks one CopyRefs through two holders of the same path and one of another, to show that counts
 * are separate for each path and that exactly one giveBack reports the last holder.
 */
#include "domain/attach/copy_refs.h"

#include <gtest/gtest.h>

namespace voma {
namespace {

TEST(CopyRefsTest, OnlyTheLastHolderMayDelete) {
  CopyRefs refs;
  refs.take("/p/a");  // a thumbnail
  refs.take("/p/a");  // the same file in another list
  refs.take("/p/b");
  EXPECT_FALSE(refs.giveBack("/p/a")) << "the other holder still shows it";
  EXPECT_EQ(refs.holders("/p/a"), 1);
  EXPECT_TRUE(refs.giveBack("/p/a"));
  EXPECT_FALSE(refs.giveBack("/p/a")) << "given back twice: never a second delete";
  EXPECT_FALSE(refs.giveBack("/p/never"));
  EXPECT_EQ(refs.holders("/p/b"), 1);
}

}  // namespace
}  // namespace voma
