/*
 * Carries calls between two sides by looking up handlers in one registry keyed by channel name.
 * Setting a handler fills the caller's own side, and invoking runs the handler of the opposite
 * side.
 */
#include "domain/platform/method_channel.h"

#include <map>
#include <utility>

namespace voma {
namespace {

struct Handlers {
  ChannelHandler host;
  ChannelHandler app;
};

std::map<QString, Handlers>& registry() {
  // Being local, the map is built on first use, even during static initialisation.
  static std::map<QString, Handlers> channels;
  return channels;
}

ChannelHandler& slot(Handlers& handlers, ChannelSide side) {
  return side == ChannelSide::host ? handlers.host : handlers.app;
}

}  // namespace

MethodChannel::MethodChannel(QString name, ChannelSide side) : name_(std::move(name)), side_(side) {}

QCoro::Task<QVariant> MethodChannel::invoke(QString method, QVariant arguments) const {
  const ChannelSide other = side_ == ChannelSide::host ? ChannelSide::app : ChannelSide::host;
  // A copy, so that a handler that replaces itself mid-call stays alive.
  const ChannelHandler handler = slot(registry()[name_], other);
  if (!handler) co_return QVariant();
  co_return co_await handler(std::move(method), std::move(arguments));
}

// The handler belongs to the name and side, not to this object, so a second channel with the same
// name and side replaces it.
void MethodChannel::setHandler(ChannelHandler handler) const { slot(registry()[name_], side_) = std::move(handler); }

}  // namespace voma
