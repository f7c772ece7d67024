#pragma once
// A large container the UI thread built, let go on the UI thread a slice at a
// time with the event loop running between slices. Let go on a worker, its
// blocks still go back to the UI thread's heap: the worker holds that heap's
// lock against the UI thread's own allocations meanwhile, and glibc keeps the
// small blocks aside until the UI thread's next larger allocation merges them,
// a whole book's at once (a frame and more).
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace voma {

// Gathered in one block of some kilobytes: an allocation that large makes glibc
// merge the blocks freed before it, so each slice merges the last one's.
template <class Container>
void releaseSlice(Container& big, std::size_t count) {
  if constexpr (requires { big.pop_back(); }) {
    std::vector<typename Container::value_type> slice;
    slice.reserve(count);
    for (; count > 0 && !big.empty(); --count) {
      slice.push_back(std::move(big.back()));
      big.pop_back();
    }
  } else {
    std::vector<typename Container::node_type> slice;
    slice.reserve(count);
    for (; count > 0 && !big.empty(); --count) slice.push_back(big.extract(big.begin()));
  }
}

namespace release_turns {

// The containers waiting to be let go, oldest first, each a slice at its turn:
// several let go at once (a round's sets at its end) take turns one after
// another rather than each a slice in the same turn. Touched on the UI thread only.
inline std::deque<std::function<bool()>>& waiting() {
  static std::deque<std::function<bool()>> queue;
  return queue;
}

inline void releaseNextSlice() {
  std::deque<std::function<bool()>>& queue = waiting();
  if (queue.empty()) return;
  if (queue.front()()) queue.pop_front();
  if (!queue.empty()) QTimer::singleShot(0, QCoreApplication::instance(), &releaseNextSlice);
}

}  // namespace release_turns

template <class Container>
void releaseInTurns(std::shared_ptr<Container> big) {
  constexpr std::size_t kSlice = 1024;
  QCoreApplication* app = QCoreApplication::instance();
  if (!big || !app) return;
  if (QThread::currentThread() != app->thread()) {  // dropped last on a worker
    QMetaObject::invokeMethod(app, [big = std::move(big)]() mutable { releaseInTurns(std::move(big)); });
    return;
  }
  std::deque<std::function<bool()>>& queue = release_turns::waiting();
  const bool idle = queue.empty();
  queue.push_back([big = std::move(big)] {
    releaseSlice(*big, kSlice);
    return big->empty();
  });
  if (idle) release_turns::releaseNextSlice();  // its first slice at once
}

// A container the UI thread built to share with workers: whichever share goes
// last, the container is let go on the UI thread in turns, since a worker
// dropping the last share would free its blocks into the UI thread's heap.
template <class Container>
std::shared_ptr<Container> sharedReleasedInTurns(Container built) {
  return std::shared_ptr<Container>(new Container(std::move(built)),
                                    [](Container* done) { releaseInTurns(std::shared_ptr<Container>(done)); });
}

}  // namespace voma
