import QtQuick
import Voma

// One full-window layer over the navigator: at most one overlay, chosen by the
// state. While the unlock or recovery page is up, the pages beneath are hidden
// from input, focus and accessibility.
Item {
    id: gate
    default property alias content: pages.data
    readonly property string overlay: VomaScope.overlay
    readonly property bool pagesTakeInput: ShellRules.inputOpen(overlay)

    Item {
        id: pages
        anchors.fill: parent
        visible: gate.pagesTakeInput
        enabled: gate.pagesTakeInput
    }

    // The unlock and recovery pages replace this cover once they exist.
    Rectangle {
        anchors.fill: parent
        visible: !gate.pagesTakeInput
        color: VomaColors.canvas
        Text {
            anchors.centerIn: parent
            text: String.fromCodePoint(0xEAE2)
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 48
            color: VomaColors.inkMuted
        }
        MouseArea {
            anchors.fill: parent
        }
    }
}
