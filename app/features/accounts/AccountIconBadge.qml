import QtQuick
import Voma

// The round icon of an account form, with a small edit mark that tells the icon
// can be changed by a tap.
Item {
    id: badge
    property string iconKey
    property color color: VomaColors.gold
    signal tapped
    objectName: "accountIconBadge"
    width: 64
    height: 64
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: VomaColors.accentFill
    }
    CategoryIcon {
        anchors.centerIn: parent
        iconKey: badge.iconKey
        color: badge.color
        size: 48
    }
    Rectangle {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: 20
        height: 20
        radius: 10
        color: "#C8924A"
        Text {
            anchors.centerIn: parent
            text: String.fromCodePoint(0xEB04)
            textFormat: Text.PlainText
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 12
            color: "#1A1408"
        }
    }
    TapHandler { onTapped: badge.tapped() }
}
