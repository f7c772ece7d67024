import QtQuick
import Voma

// A member's round avatar: the member's colour at 20 % behind their icon.
// `person` is a member record as the state hands it out ({color, icon}), or null.
Item {
    id: root
    property var person: null
    property real size: 40

    readonly property color tint: root.person && root.person.color !== undefined
                                  ? VomaColors.fromArgb(root.person.color) : "#ff6b6560"
    readonly property string iconKey: root.person && root.person.icon ? root.person.icon : "user"

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        anchors.fill: parent
        radius: root.size / 2
        color: Qt.rgba(root.tint.r, root.tint.g, root.tint.b, 0.2)
    }
    CategoryIcon {
        anchors.centerIn: parent
        iconKey: root.iconKey
        color: root.tint
        size: root.size * 0.62
    }
}
