import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Voma

// The application frame: theme and language follow the state, the lock gate holds
// the navigator (and with it every page), and one notice layer sits above it all.
Rectangle {
    id: root
    // Screens shown without a window manager's theme set this directly.
    property bool darkTheme: VomaScope.themeMode === "dark"
                             || (VomaScope.themeMode === "system" && systemPalette.window.hslLightness < 0.5)

    color: VomaColors.canvas

    SystemPalette {
        id: systemPalette
    }

    Component.onCompleted: VomaColors.dark = darkTheme
    // The old theme blends into the new one.
    onDarkThemeChanged: {
        VomaColors.dark = darkTheme
        themeBlend.from = darkTheme ? 0 : 1
        themeBlend.to = darkTheme ? 1 : 0
        themeBlend.restart()
    }
    NumberAnimation {
        id: themeBlend
        target: VomaColors
        property: "blend"
        duration: VomaTheme.reducedMotion ? 0 : 200
    }

    Binding {
        target: AppLocalizations
        property: "languageOverride"
        value: VomaScope.languageOverride
    }
    Binding {
        target: root.Window.window
        when: root.Window.window !== null
        property: "title"
        value: ShellRules.title(AppLocalizations.localeName, VomaScope.hasBook, VomaScope.bookName)
    }

    BookLockGate {
        id: gate
        anchors.fill: parent

        PageHost {
            id: pageHost
            anchors.fill: parent
            initialItem: AppShell {
                objectName: "shell"
                navigator: pageHost.navigator
                shortcutsOn: gate.pagesTakeInput
            }
        }
    }

    NoticeLayer {}
}
