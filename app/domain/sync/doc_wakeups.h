#pragma once
// Whom a document just pushed waits for, so that their devices can be woken: the
// applicant of a document sent back before its first step, else the members of
// its current step (every owner when the step names nobody). Pure rules.
#include <string>
#include <vector>

#include "domain/access/book_doc.h"
#include "domain/records/person.h"

namespace voma {

inline constexpr std::size_t kMaxWokenDevices = 32;

// The device ids to wake, sorted, without this device, at most 32; empty for a
// document that waits for nobody (settled, rejected or voided).
std::vector<std::string> docWakeDevices(const BookDoc& doc, const std::vector<Person>& members,
                                        const std::string& selfDeviceId);

// The kind word a wake-up carries: "payment_corp" for a corporate payment, else
// the document kind's name.
std::string docWakeKind(const BookDoc& doc);

}  // namespace voma
