#pragma once
// Brings a cover another device published onto this device: the wanted object
// (or the published one whose picture is missing here) is fetched from the
// book's server, checked as a picture and stored in the covers folder.
#include <QCoro/QCoroTask>
#include <optional>
#include <string>

namespace voma {

struct PulledState;

// A cover picture is on disk at that path.
bool coverFileExists(const std::optional<std::string>& path);

// False only when a wanted cover could not be fetched or was refused; a refused
// picture is not wanted again and the cover kept before stays.
QCoro::Task<bool> fetchWantedCover(PulledState state, std::string bookId);

}  // namespace voma
