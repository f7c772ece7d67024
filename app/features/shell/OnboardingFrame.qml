import QtQuick
import Voma

// The frame of a full-screen first-run page: on a wide window the page sits in a
// panel over a soft accent glow, with a page stack of its own so that the pages it
// opens stay inside the panel; on a narrow one it fills the window.
Rectangle {
    id: frame
    property alias page: stack.initialItem
    readonly property bool wide: VomaTheme.isWideLayout(width)
    // A first-run page is never closed from inside: closing its first page does nothing.
    function close(result) {}

    color: VomaColors.canvas

    // The glow: the accent colour, centred up and to the left, fading to the page colour.
    Canvas {
        id: glow
        anchors.fill: parent
        visible: frame.wide
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            const cx = width * (1 - 0.65) / 2
            const cy = height * (1 - 0.75) / 2
            const r = 1.5 * Math.min(width, height) / 2
            const g = ctx.createRadialGradient(cx, cy, 0, cx, cy, r)
            const accent = Qt.rgba(0xC8 / 255, 0x92 / 255, 0x4A / 255, VomaColors.dark ? 0.08 : 0.12)
            g.addColorStop(0, String(Qt.tint(VomaColors.canvas, accent)))
            g.addColorStop(1, String(VomaColors.canvas))
            ctx.fillStyle = g
            ctx.fillRect(0, 0, width, height)
        }
        Connections {
            target: VomaColors
            function onTokensChanged() { glow.requestPaint() }
        }
        onWidthChanged: requestPaint()
        onHeightChanged: requestPaint()
    }

    Rectangle {
        id: panel
        anchors.centerIn: parent
        width: frame.wide ? 560 : parent.width
        height: frame.wide ? ShellRules.panelHeight(parent.height) : parent.height
        radius: frame.wide ? 20 : 0
        color: frame.wide ? VomaColors.card : VomaColors.canvas
        clip: true
        PageStack {
            id: stack
            anchors.fill: parent
            panel: frame.wide ? frame : null
        }
    }
}
