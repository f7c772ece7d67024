import QtQuick
import Voma

// A red count badge: nothing below 1, the count up to 99, then "99+". Alone it
// stands by itself; else it sits on its icon's top-right corner, 8 px out.
Item {
    id: badge
    property int count: 0
    property bool alone: true
    property Item icon: null
    property bool medium: false
    readonly property string label: FrameKit.badgeLabel(count)
    readonly property real diameter: medium ? 20 : 16
    readonly property real fontSize: medium ? 12 : 10

    implicitWidth: label === "" ? 0 : face.width
    implicitHeight: label === "" ? 0 : face.height
    x: !alone && icon ? icon.x + icon.width + 8 - width : x
    y: !alone && icon ? icon.y - 8 : y

    Rectangle {
        id: face
        objectName: "countBadgeFace"
        visible: badge.label !== ""
        height: badge.diameter
        width: Math.max(badge.diameter, text.implicitWidth + (badge.label.length === 1 ? 0 : 10))
        radius: badge.diameter / 2
        color: "#C43C3C"
        scale: visible ? 1 : 0
        Behavior on scale {
            enabled: !VomaTheme.reducedMotion
            NumberAnimation { duration: 220; easing.type: Easing.OutBack }
        }
        Text {
            id: text
            textFormat: Text.PlainText
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -1
            text: badge.label
            font.family: VomaFonts.family
            font.pixelSize: badge.fontSize
            font.weight: Font.DemiBold
            lineHeight: 1.0
            color: VomaColors.dark ? "black" : "white"
        }
    }
}
