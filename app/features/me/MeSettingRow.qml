import QtQuick
import QtQuick.Layouts
import Voma

// One row of the settings card: its label, a muted value and a chevron, or a
// control of its own in place of both; a hairline above every row but the first.
Item {
    id: row
    property string label
    property string value
    property bool chevron: true
    default property alias trailing: slot.data
    signal tapped

    width: parent ? parent.width : 0
    height: 56
    Rectangle {
        visible: row.Positioner.index > 0
        x: 16
        width: row.width - 32
        height: 1
        color: VomaColors.hairline
    }
    TapHandler {
        enabled: row.chevron
        onTapped: row.tapped()
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 4
        Text {
            objectName: "rowLabel"
            Layout.fillWidth: true
            text: row.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: VomaFonts.family
            font.pixelSize: 15
            color: VomaColors.ink
        }
        Text {
            objectName: "rowValue"
            visible: row.value.length > 0
            text: row.value
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: 14
            color: VomaColors.inkMuted
        }
        Item {
            id: slot
            visible: children.length > 0
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
        VomaListChevron {
            visible: row.chevron
        }
    }
}
