import QtQuick
import Voma

// A record icon: the key's duotone glyph, its secondary layer beneath at 0.32 opacity.
Item {
    id: root
    property string iconKey: ""
    property color color: VomaColors.ink
    property real size: 24

    implicitWidth: size
    implicitHeight: size

    Text {
        anchors.centerIn: parent
        text: VomaIcons.duotoneSecondary(root.iconKey)
        textFormat: Text.PlainText
        font.family: VomaFonts.duotoneIcons
        font.pixelSize: root.size
        color: root.color
        opacity: 0.32
    }
    Text {
        anchors.centerIn: parent
        text: VomaIcons.duotone(root.iconKey)
        textFormat: Text.PlainText
        font.family: VomaFonts.duotoneIcons
        font.pixelSize: root.size
        color: root.color
    }
}
