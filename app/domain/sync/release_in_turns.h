#pragma once
// A large container the UI thread built, let go on the UI thread a slice at a
// time with the event loop running between slices. Let go on a worker, its
// blocks still go back to the UI thread's heap: the worker holds that heap's
// lock against the UI thread's own allocations meanwhile, and glibc keeps the
// small blocks aside until the UI thread's next larger allocation merges them,
// a whole book's at once (a frame and more).
#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <cstddef>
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

template <class Container>
void releaseInTurns(std::shared_ptr<Container> big) {
  constexpr std::size_t kSlice = 1024;
  if (!big) return;
  releaseSlice(*big, kSlice);
  if (big->empty() || !QCoreApplication::instance()) return;
  QTimer::singleShot(0, QCoreApplication::instance(),
                     [big = std::move(big)]() mutable { releaseInTurns(std::move(big)); });
}

// A container the UI thread built to share with workers: whichever share goes
// last, the container is let go on the UI thread in turns, since a worker
// dropping the last share would free its blocks into the UI thread's heap.
template <class Container>
std::shared_ptr<Container> sharedReleasedInTurns(Container built) {
  return std::shared_ptr<Container>(new Container(std::move(built)), [](Container* done) {
    std::shared_ptr<Container> last(done);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    QMetaObject::invokeMethod(app, [last = std::move(last)]() mutable { releaseInTurns(std::move(last)); });
  });
}

}  // namespace voma
