#pragma once
// The exact JSON bodies of the book, device and key requests: which members,
// in which order, of which form. Each check answers what is wrong, or nothing,
// so that the loopback server refuses a body a real server would misread or
// that a client built from a different reading of the wire would send.
#include <optional>
#include <string>

namespace voma::test {

// POST /v1/books: book_id, protocol "voma-sync/1", kind "human", sign_pubkey, enc_pubkey.
std::optional<std::string> createBookFault(const std::string& body);

// PUT devices/<target>, signed by `signer`: the first buckets of a new book and a
// device's own registration (target == signer), or the registration of another
// device by an administrator (member access and enrolment).
std::optional<std::string> registrationFault(const std::string& body, const std::string& target,
                                             const std::string& signer);

// POST invites: auth_code (8 or more characters), package, device_id, ttl_seconds 900.
std::optional<std::string> inviteFault(const std::string& body);

// PUT bucket-key-requests / doc-key-requests: {"keys": [answer, ...]}, at least one.
std::optional<std::string> keyAnswersFault(const std::string& body);

// POST buckets: bucket_id, grants, wrapped_keys, member_grants.
std::optional<std::string> bucketCreationFault(const std::string& body);

// POST buckets/<doc>/seal: the two bytes "{}".
std::optional<std::string> sealFault(const std::string& body);

// POST leave: {"successor": "" or a device id}.
std::optional<std::string> leaveFault(const std::string& body);

// POST wakeup: doc_id, devices (at most 32), kind when not empty, todo true.
std::optional<std::string> wakeupFault(const std::string& body);

// PUT devices/<me>/todo: {"keep": [document ids]}, at most 1000.
std::optional<std::string> keepTodoFault(const std::string& body);

}  // namespace voma::test
