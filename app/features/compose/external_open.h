#pragma once
// Hands an attachment to the program the system associates with its type. Only
// the kinds we accept as attachments go out ("x.exe", launchers and scripts never
// do): the bytes are written to a new private "voma-external-" folder and the
// system is asked to open that copy; a refused launch deletes the folder again.
// Opened copies stay until the program next comes back to the foreground.
#include <QCoro/QCoroTask>
#include <QThreadPool>
#include <QUrl>
#include <functional>
#include <string>

#include "domain/crypto/book_crypto.h"

namespace voma {

// The system's "open with the default program"; tests put a recorder in its place.
using SystemOpener = std::function<bool(const QUrl&)>;
void setSystemOpener(SystemOpener opener);

// False when the name is not allowed, the copy cannot be written or the system
// reports no program for it. The copy is written on the caller's pool; `alive`
// false after that drops the copy instead of launching anything.
QCoro::Task<bool> openExternally(QThreadPool& pool, Bytes bytes, std::string name, std::function<bool()> alive);

}  // namespace voma
