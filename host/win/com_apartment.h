#pragma once
// COM for the UI thread: a single-threaded apartment for as long as this object
// lives. The window, the file dialogs and the shell's drag and drop all need one.
namespace voma {

class ComApartment {
 public:
  ComApartment();
  ~ComApartment();
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;

  // False when this thread cannot enter one (it is already in another kind of
  // apartment, for one); the program then cannot run.
  bool ok() const { return ok_; }

 private:
  bool ok_;
};

}  // namespace voma
