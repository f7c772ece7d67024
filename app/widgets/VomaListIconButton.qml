import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// The trailing icon button of list rows: exactly 48 × 48 without padding, its
// glyph (of the outline icon font) at the trailing edge so that it lines up with
// the row's other trailing controls, and the whole square taking taps.
Item {
    id: button
    property int icon: 0
    property string tooltip
    property color color: VomaColors.ink
    signal pressed()

    width: 48
    height: 48
    implicitWidth: 48
    implicitHeight: 48
    Layout.minimumWidth: 48
    Layout.maximumWidth: 48
    Layout.minimumHeight: 48
    Layout.maximumHeight: 48
    opacity: enabled ? 1 : 0.38
    activeFocusOnTab: true

    Rectangle {
        objectName: "listIconButtonHighlight"
        anchors.centerIn: glyph
        width: 40
        height: 40
        radius: 20
        color: button.color
        opacity: tap.pressed ? 0.16 : hover.hovered || button.activeFocus ? 0.08 : 0
    }
    Text {
        id: glyph
        objectName: "listIconButtonGlyph"
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        width: 24
        height: 24
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
        text: button.icon > 0 ? String.fromCodePoint(button.icon) : ""
        font.family: VomaFonts.outlineIcons
        font.pixelSize: 24
        color: button.color
    }

    Accessible.role: Accessible.Button
    Accessible.name: tooltip
    Accessible.onPressAction: button.pressed()
    Keys.onSpacePressed: button.pressed()
    Keys.onReturnPressed: button.pressed()
    VomaToolTip {
        delay: 600
        visible: hover.hovered && button.tooltip !== ""
        text: button.tooltip
    }
    HoverHandler { id: hover }
    // Taken from the press on, so the tap never also reaches what lies beneath.
    TapHandler { id: tap; gesturePolicy: TapHandler.ReleaseWithinBounds; onTapped: button.pressed() }
}
