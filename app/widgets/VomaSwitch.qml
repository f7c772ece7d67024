import QtQuick
import Voma

// The kit's switch: a 44 px track in a box with 4 px of padding on each side
// (a VomaRowControl with an inset of 4 hides it, lining a bare switch up with
// the switch rows). The thumb takes `activeColor` when on. It does not flip
// itself: a tap asks through `changed` and the owner sets `value`.
Item {
    id: control
    property bool value: false
    property color activeColor: VomaColors.gold
    signal changed(bool value)

    function toggle() { if (enabled) changed(!value) }

    implicitWidth: 52
    implicitHeight: 40
    opacity: enabled ? 1 : 0.38
    activeFocusOnTab: true

    Rectangle {
        id: track
        objectName: "switchTrack"
        x: 4
        width: 44
        height: 16
        radius: 8
        anchors.verticalCenter: parent.verticalCenter
        color: control.value ? Qt.rgba(control.activeColor.r, control.activeColor.g, control.activeColor.b, 0.5) : VomaColors.hairline
        Behavior on color { enabled: !VomaTheme.reducedMotion; ColorAnimation { duration: 150 } }
    }
    Rectangle {
        objectName: "switchThumb"
        width: 22
        height: 22
        radius: 11
        anchors.verticalCenter: parent.verticalCenter
        x: control.value ? track.x + track.width - width : track.x
        color: control.value ? control.activeColor : (VomaColors.dark ? "#BDB8AE" : "#FAFAFA")
        border.width: control.value ? 0 : 1
        border.color: Qt.rgba(VomaColors.ink.r, VomaColors.ink.g, VomaColors.ink.b, 0.18)
        Behavior on x { enabled: !VomaTheme.reducedMotion; NumberAnimation { duration: 150 } }
    }
    Rectangle {
        visible: control.activeFocus
        anchors.fill: track
        anchors.margins: -4
        radius: height / 2
        color: "transparent"
        border.width: 2
        border.color: VomaColors.gold
    }

    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: value
    Accessible.onToggleAction: toggle()
    Accessible.onPressAction: toggle()
    Keys.onSpacePressed: toggle()
    TapHandler { onTapped: control.toggle() }
}
