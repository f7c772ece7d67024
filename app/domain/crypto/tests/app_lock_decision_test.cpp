// The outcome of a failed unlock, for every status with and without wipe-on-lockout.
#include <gtest/gtest.h>

#include "domain/crypto/app_lock_decision.h"

namespace voma {
namespace {

// Lockout is the one status here whose effect turns on the destroy flag: wipe with it, none
// without. Invalidated gives keyLost under both settings. The remaining statuses are tried with
// destroy set, the setting under which a mistaken wipe would show.
TEST(AppLockDecision, OnlyALockoutWipesAndOnlyWhenAsked) {
  struct Case {
    HardwareAuth status;
    bool destroy;
    AppLockEffect effect;
  };
  for (const Case& c : std::initializer_list<Case>{
           {HardwareAuth::lockout, true, AppLockEffect::wipe},
           {HardwareAuth::lockout, false, AppLockEffect::none},
           {HardwareAuth::invalidated, true, AppLockEffect::keyLost},
           {HardwareAuth::invalidated, false, AppLockEffect::keyLost},
           {HardwareAuth::blocked, true, AppLockEffect::none},
           {HardwareAuth::cooldown, true, AppLockEffect::none},
           {HardwareAuth::cancel, true, AppLockEffect::none},
           {HardwareAuth::failed, true, AppLockEffect::none},
           {HardwareAuth::sensor, true, AppLockEffect::none},
           {HardwareAuth::unavailable, true, AppLockEffect::none},
           {HardwareAuth::ok, true, AppLockEffect::none},  // ok without bytes
       }) {
    EXPECT_EQ(appLockDecision(c.status, c.destroy), c.effect) << hardwareAuthText(c.status) << " destroy " << c.destroy;
  }
}

TEST(HardwareAuthWords, EveryWordSelectsItsValueAndAnythingElseIsUnavailable) {
  for (const char* word : {"ok", "cancel", "failed", "lockout", "blocked", "cooldown", "invalidated", "sensor"}) {
    // The word goes to a value and back to text, so "lockout" must return as
    // "HardwareAuth.lockout"; a word mapped to another word's value fails here.
    EXPECT_EQ(hardwareAuthText(hardwareAuthFromWord(word)), std::string("HardwareAuth.") + word);
  }
  // Matching is exact: a change of case or an empty word falls back to unavailable instead of
  // throwing.
  for (const char* word : {"", "OK", "Lockout", "unknown", "unavailable"}) {
    EXPECT_EQ(hardwareAuthFromWord(word), HardwareAuth::unavailable) << word;
  }
}

}  // namespace
}  // namespace voma
