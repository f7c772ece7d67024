#pragma once
// Checks made before a private sync server is saved: that it answers at the
// address over a certificate matching the pin, and which cloud id it reports.
// Both requests are unsigned: the device need not be known to the server yet.
// Every call makes its own client and closes it, dropping its connections,
// before it returns; none throws.
#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>
#include <string>

namespace voma {

// The order is relied on by the saved-cloud pages: success, a connection
// failure, a pin mismatch.
enum class CloudReach { ok = 0, failed = 1, pinMismatch = 2 };

// The time the save probe's retry window is measured in, and its pauses.
class ReachClock {
 public:
  virtual ~ReachClock() = default;
  virtual std::chrono::milliseconds now() = 0;
  virtual QCoro::Task<void> wait(std::chrono::milliseconds time) = 0;
};

ReachClock& steadyReachClock();

inline constexpr std::size_t kCloudIdentityMaxBytes = 4096;
inline constexpr std::chrono::milliseconds kCloudProbeTimeout{20'000};

// The "cloud_id" of the server's "/v1/cloud" (16 to 128 of A-Z, a-z, 0-9, "_", "-");
// nothing for any failure, a status other than 200 or a body over 4096 bytes.
QCoro::Task<std::optional<std::string>> readCloudIdentity(std::string pin, std::string address);

// ok when the server answers anything over a pinned connection; pinMismatch when
// a certificate was refused; failed otherwise. An address that is no https URL
// with a host and without user information fails before any traffic.
QCoro::Task<CloudReach> probeCloudReach(std::string pin, std::string address,
                                        std::chrono::milliseconds timeout = kCloudProbeTimeout);

// One probe for a server elsewhere. A server on the local network may still be
// starting: it is tried again every 400 ms for up to 20 s while it refuses at once,
// and given up after an attempt that ran into its time-out.
QCoro::Task<CloudReach> probeCloudReachForSave(std::string pin, std::string address,
                                               ReachClock& clock = steadyReachClock());

}  // namespace voma
