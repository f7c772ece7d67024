#pragma once
#include <QLocale>
#include <QString>

namespace voma {

// The window's title before the application names it: "Voma" when the first
// user-interface language is Chinese, "VOMA" otherwise.
QString hostWindowTitle(const QLocale& locale);

}  // namespace voma
