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

    Component.onCompleted: {
        VomaColors.dark = darkTheme
        paintPalette()
    }
    // A control that no page styled (a toolkit dialog, a menu, a button box, the
    // file dialog) draws with the window's palette: the theme's colours, so that
    // its text stands out from its ground in the light and the dark theme alike.
    readonly property var hostWindow: Window.window
    onHostWindowChanged: paintPalette()
    Connections {
        target: VomaColors
        function onTokensChanged() { root.paintPalette() }
    }
    function paintPalette() {
        if (!hostWindow)
            return
        const p = hostWindow.palette
        p.window = VomaColors.card
        p.windowText = VomaColors.ink
        p.base = VomaColors.card
        p.alternateBase = VomaColors.canvas
        p.text = VomaColors.ink
        p.placeholderText = VomaColors.inkMuted
        p.button = VomaColors.canvas
        p.buttonText = VomaColors.ink
        p.brightText = VomaColors.canvas
        p.highlight = VomaColors.gold
        p.highlightedText = VomaColors.onGold
        p.toolTipBase = VomaColors.ink
        p.toolTipText = VomaColors.canvas
        p.light = VomaColors.card
        p.midlight = VomaColors.canvas
        p.mid = VomaColors.hairline
        p.dark = VomaColors.inkMuted
        p.shadow = Qt.rgba(0, 0, 0, 0.35)
        p.link = VomaColors.deepGold
        p.linkVisited = VomaColors.deepGold
        p.disabled.text = VomaColors.inkMuted
        p.disabled.windowText = VomaColors.inkMuted
        p.disabled.buttonText = VomaColors.inkMuted
    }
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
        target: VomaFonts
        property: "language"
        value: AppLocalizations.localeName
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

    // Checks for updates in the background and opens the update page by itself,
    // once per new version, over the main screen only.
    UpdateHost {
        id: updateHost
        objectName: "updateHost"
        mainOnTop: pageHost.navigator.depth <= 1 && pageHost.panelCount === 0 && gate.pagesTakeInput
        Component.onCompleted: start()
        onOpenPage: {
            const closed = () => updateHost.promptOpen = false
            PageNav.openPanelPage(pageHost.navigator.currentItem,
                                  Qt.createComponent("qrc:/Voma/features/me/WindowsUpdatePage.qml"),
                                  { canGoBack: true, updater: updateHost.updater, checkOnOpen: false }).then(closed, closed)
        }
    }

    // A book that left this device: a blocking dialog until "OK" wipes it.
    Dialog {
        id: removedBookDialog
        objectName: "removedBookDialog"
        readonly property string kind: VomaScope.removedBookKind
        readonly property alias shownText: body.text
        readonly property alias okButton: ok
        parent: Overlay.overlay
        modal: true
        visible: kind !== ""
        anchors.centerIn: parent
        width: Math.min(420, (parent ? parent.width : 420) - 48)
        padding: 24
        closePolicy: Popup.NoAutoClose

        background: Rectangle {
            radius: 28
            color: VomaColors.card
        }
        contentItem: Text {
            id: body
            text: VomaScope.bookNoticeText(removedBookDialog.kind, VomaScope.removedBookName,
                                           AppLocalizations.localeName)
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: VomaFonts.family
            font.pixelSize: 16
            color: VomaColors.ink
        }
        footer: Item {
            implicitHeight: ok.implicitHeight + 24
            TreasureButton {
                id: ok
                anchors.right: parent.right
                anchors.rightMargin: 24
                anchors.top: parent.top
                text: AppLocalizations.pick("OK", "Хорошо", "好")
                onClicked: VomaScope.answerRemovedBook(true)
            }
        }
    }
    // Created, deleted and left books are told in a success notice; preferences
    // that were set aside at start, in a failure notice.
    Connections {
        target: VomaScope
        function onBookSucceeded(kind, name) {
            VomaNotice.show(VomaScope.bookNoticeText(kind, name, AppLocalizations.localeName), "success")
        }
        function onPreferencesReset() {
            VomaNotice.show(AppLocalizations.pick(
                                "Your settings could not be read and were reset. A copy of the damaged file was kept.",
                                "Не удалось прочитать настройки, они сброшены. Копия повреждённого файла сохранена.",
                                "无法读取设置，已恢复默认。已保留损坏文件的副本。"), "failure", 6000)
        }
    }

    NoticeLayer {}
}
