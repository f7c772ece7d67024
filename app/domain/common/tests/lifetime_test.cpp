/*
 * Checks the contract between an owner and its watches: they are alive while it lives, and once it
 * is destroyed or ended early, check throws OwnerGone, which handlers of std::exception do not
 * catch.
 */
#include <gtest/gtest.h>

#include <optional>

#include "domain/common/lifetime.h"

namespace voma {
namespace {

TEST(Lifetime, AWatchThrowsOnlyOnceItsOwnerHasEnded) {
  // Declared outside the block so that the watch outlives its owner and can be asked afterwards.
  std::optional<LifeWatch> watch;
  {
    Lifetime owner;
    watch = owner.watch();
    EXPECT_TRUE(watch->alive());
    EXPECT_NO_THROW(watch->check());
  }
  EXPECT_FALSE(watch->alive());
  EXPECT_THROW(watch->check(), OwnerGone);
}

TEST(Lifetime, EndingEarlyEndsEveryWatch) {
  Lifetime owner;
  const LifeWatch first = owner.watch();
  owner.end();
  EXPECT_FALSE(first.alive());
  EXPECT_FALSE(owner.watch().alive()) << "a watch taken afterwards sees the end too";
}

// Handlers of ordinary failures must never swallow the owner's end.
TEST(Lifetime, OwnerGoneIsNoStandardException) {
  Lifetime owner;
  const LifeWatch watch = owner.watch();
  owner.end();
  bool ordinary = false;
  try {
    try {
      watch.check();
    } catch (const std::exception&) {
      ordinary = true;
    }
  } catch (const OwnerGone&) {
  }
  EXPECT_FALSE(ordinary);
}

}  // namespace
}  // namespace voma
