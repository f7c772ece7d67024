// Every control of the program is drawn in one style on every system. The style
// takes its colours from the palette that the frame sets from the theme, so a
// control nobody styled (a toolkit dialog, a menu, a button box) still follows the
// light and the dark theme. The style is chosen before any QML engine loads the
// controls: at the start of the application object, or at once when the library
// is loaded after it.
#include <QCoreApplication>
#include <QQuickStyle>

namespace {

void chooseControlStyle() { QQuickStyle::setStyle(QStringLiteral("Fusion")); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(chooseControlStyle)
