import QtQuick
import Voma

// The kit's checkbox: an 18 px box centred in a 48 × 48 tap target (a
// VomaRowControl with an inset of 15 hides the padding, lining a bare checkbox up
// with the checkbox rows). `value` is true, false, or null for a mixed tristate
// box, which a tap moves on (clear → ticked → mixed → clear). It does not change
// itself: a tap asks through `changed` and the owner sets `value`.
Item {
    id: control
    property var value: false
    property bool tristate: false
    property color activeColor: VomaColors.gold
    signal changed(var value)

    readonly property bool mixed: value === null || value === undefined
    readonly property bool filled: mixed || value === true
    function tap() { if (enabled) changed(FrameKit.nextCheckValue(value, tristate)) }

    implicitWidth: 48
    implicitHeight: 48
    opacity: enabled ? 1 : 0.38
    activeFocusOnTab: true

    Rectangle {
        objectName: "checkboxBox"
        anchors.centerIn: parent
        width: 18
        height: 18
        radius: 3
        color: control.filled ? control.activeColor : "transparent"
        border.width: control.filled ? 0 : 2
        border.color: VomaColors.inkMuted
        Text {
            visible: control.value === true
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: String.fromCodePoint(0xEA5E)
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 16
            color: "white"
        }
        Rectangle {
            visible: control.mixed
            anchors.centerIn: parent
            width: 10
            height: 2
            color: "white"
        }
    }
    Rectangle {
        visible: control.activeFocus
        anchors.centerIn: parent
        width: 26
        height: 26
        radius: 6
        color: "transparent"
        border.width: 2
        border.color: VomaColors.gold
    }

    Accessible.role: Accessible.CheckBox
    Accessible.checkable: true
    Accessible.checked: value === true
    Accessible.onToggleAction: tap()
    Accessible.onPressAction: tap()
    Keys.onSpacePressed: tap()
    TapHandler { onTapped: control.tap() }
}
