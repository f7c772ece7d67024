import QtQuick
import Voma

// A bar whose value glides to each new value.
Item {
    id: root
    property real targetValue: 0
    property real barHeight: 3
    property color color: VomaColors.deepGold
    property color trackColor: VomaColors.hairline

    implicitHeight: barHeight
    implicitWidth: 200

    SmoothProgressValue {
        id: smooth
        target: root.targetValue
    }
    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: root.trackColor
    }
    Rectangle {
        width: parent.width * Math.max(0, Math.min(1, smooth.shown))
        height: parent.height
        radius: height / 2
        color: root.color
    }
}
