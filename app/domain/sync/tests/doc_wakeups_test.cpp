// Whom a pushed document wakes: the current step's members (every owner when
// the step names nobody), the applicant of a document sent back before its first
// step, never this device, at most 32 devices, the lowest ids first.
#include <gtest/gtest.h>

#include "domain/sync/doc_wakeups.h"

namespace voma {
namespace {

// Zero-padded hex keeps string order equal to number order: 9 gives "d00000009" and 33 gives
// "d00000021".
std::string deviceId(int n) {
  char text[32];
  std::snprintf(text, sizeof text, "d%08x", n);
  return text;
}

Person person(const std::string& id, MemberRole role, std::vector<std::string> devices) {
  Person p;
  p.id = id;
  p.role = role;
  std::vector<MemberDevice> bound;
  for (const std::string& device : devices) bound.push_back(MemberDevice{device, "", 0});
  p.devices = bound;
  return p;
}

// The route has a single step, so index 0 is the only one on it; -1 lies before it and 3 beyond
// it.
BookDoc doc(BookDocStatus status, std::int64_t stepIndex, std::vector<std::string> stepMembers,
            std::string applicant = "m-applicant") {
  BookDoc d;
  d.id = "doc-1";
  d.status = status;
  d.stepIndex = stepIndex;
  d.steps = {DocStep{"approve", DocStepType::approve, std::move(stepMembers)}};
  d.applicantId = std::move(applicant);
  return d;
}

TEST(DocWakeups, TheDocumentsWaitersDevicesAreWokenWithoutThisDevice) {
  // This device is bound to m-owner, so a wake-up of every owner must still leave it out.
  const std::string self = deviceId(1);
  const std::vector<Person> members{
      person("m-owner", MemberRole::owner, {deviceId(9), self}),
      person("m-second-owner", MemberRole::owner, {deviceId(7)}),
      person("m-approver", MemberRole::member, {deviceId(5), "not-a-device"}),
      person("m-applicant", MemberRole::member, {deviceId(3)}),
      person(deviceId(4), MemberRole::member, {}),  // an older member known by its device id
  };
  struct Case {
    const char* name;
    BookDoc document;
    std::vector<std::string> woken;
  };
  // The expected lists are sorted, so device 7 comes before 9 although its owner is listed second.
  // m-gone is not in the book and adds nothing, and "not-a-device" is dropped from the approver's
  // devices. An applicant given as device 3 is traced to the member who holds it.
  const std::vector<Case> cases{
      {"a step without members waits for every owner", doc(BookDocStatus::pending, 0, {}), {deviceId(7), deviceId(9)}},
      {"a step's members in the book", doc(BookDocStatus::pending, 0, {"m-approver", "m-gone"}), {deviceId(5)}},
      {"a member named by its device id", doc(BookDocStatus::pending, 0, {deviceId(4)}), {deviceId(4)}},
      {"sent back before the first step: the applicant", doc(BookDocStatus::returned, -1, {"m-approver"}),
       {deviceId(3)}},
      {"the applicant found through a bound device", doc(BookDocStatus::returned, -1, {}, deviceId(3)), {deviceId(3)}},
      {"a returned document on a step waits for that step", doc(BookDocStatus::returned, 0, {"m-approver"}),
       {deviceId(5)}},
      {"a step outside the route wakes nobody", doc(BookDocStatus::pending, 3, {"m-approver"}), {}},
      {"a settled document wakes nobody", doc(BookDocStatus::done, 0, {"m-approver"}), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(docWakeDevices(c.document, members, self), c.woken) << c.name;
}

TEST(DocWakeups, AtMostThirtyTwoDevicesTheLowestIdsFirst) {
  std::vector<std::string> devices;
  // Counts down, so a sorted result cannot come from the input order.
  for (int n = 40; n > 0; --n) devices.push_back(deviceId(n));
  // Five devices a member at most: the forty are spread over eight owners.
  std::vector<Person> many;
  // Owner 0 gets devices 40 to 36 and owner 7 gets 5 to 1, so the lowest ids sit with the last
  // owners and the cut has to be made over all of them together.
  for (int m = 0; m < 8; ++m) {
    many.push_back(person("m-" + std::to_string(m), MemberRole::owner,
                          std::vector<std::string>(devices.begin() + m * 5, devices.begin() + m * 5 + 5)));
  }
  // Leaving out device 1 gives 39 candidates, 2 to 40, and the lowest 32 of them are 2 to 33.
  // Cutting to 32 before leaving this device out would wake only 31.
  const std::vector<std::string> woken = docWakeDevices(doc(BookDocStatus::pending, 0, {}), many, deviceId(1));
  ASSERT_EQ(woken.size(), kMaxWokenDevices);
  EXPECT_EQ(woken.front(), deviceId(2));
  EXPECT_EQ(woken.back(), deviceId(33));
  EXPECT_TRUE(std::is_sorted(woken.begin(), woken.end()));
}

TEST(DocWakeups, ACorporatePaymentTravelsUnderItsOwnKind) {
  BookDoc payment = doc(BookDocStatus::pending, 0, {});
  payment.kind = BookDocKind::payment;
  EXPECT_EQ(docWakeKind(payment), "payment");
  // Only the step's id changes here, from "approve", so that id alone turns the payment into a
  // corporate one.
  payment.steps.front().id = "corp-approve";
  EXPECT_EQ(docWakeKind(payment), "payment_corp");
}

}  // namespace
}  // namespace voma
