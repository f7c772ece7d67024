import QtQuick
import Qt5Compat.GraphicalEffects
import Voma

// A side panel over the dimmed window, with a page stack of its own. A request to
// close it (a tap outside, Escape) takes away its top page first and closes the
// panel only from its first page. A page whose `backBlocked` is true stays.
FocusScope {
    id: panel
    objectName: "desktopPanel"
    property var resolve: null
    property bool blurBackground: false
    property Item backdrop: null
    property bool topmost: true
    readonly property alias navigator: stack
    readonly property alias card: frame
    signal closing

    function requestPop() {
        // A page that must not be left this way (a one-time code on screen, a join
        // under way) says so.
        if (stack.currentItem && stack.currentItem.backBlocked === true)
            return
        if (!stack.popPage(undefined))
            close(undefined)
    }
    function close(result) {
        const settle = resolve
        resolve = null
        stack.popAll()
        closing()
        panel.destroy()
        if (settle)
            settle(result)
    }

    Loader {
        anchors.fill: parent
        active: panel.blurBackground && panel.backdrop !== null
        sourceComponent: GaussianBlur {
            source: ShaderEffectSource { sourceItem: panel.backdrop; live: false }
            deviation: 12
            radius: 24
            samples: 49
        }
    }
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, 0.54)
        MouseArea {
            anchors.fill: parent
            onClicked: panel.requestPop()
        }
    }
    DesktopPanelFrame {
        id: frame
        anchors.centerIn: parent
        enabled: panel.topmost
        // Clicks on the card stay on the card.
        MouseArea { anchors.fill: parent }
        PageStack {
            id: stack
            anchors.fill: parent
            panel: panel
            focus: true
        }
    }
    Keys.onEscapePressed: panel.requestPop()
}
