import QtQuick
import QtQuick.Layouts
import Voma

// One row of a list of places a book can be: a radio mark, the title (in the
// accent colour when chosen) and a muted subtitle, with room at its end for
// buttons of its own.
Rectangle {
    id: row
    property string title
    property string subtitle
    property bool chosen: false
    property bool hairline: true
    default property alias trailing: ends.data
    signal tapped
    width: parent ? parent.width : 0
    implicitHeight: 60
    color: chosen ? VomaColors.accentFill : "transparent"
    opacity: enabled ? 1 : 0.5
    Rectangle {
        visible: row.hairline
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 16
        height: 1
        color: VomaColors.hairline
    }
    TapHandler {
        enabled: row.enabled
        onTapped: row.tapped()
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 8
        spacing: 12
        Rectangle {
            objectName: "choiceMark"
            implicitWidth: 20
            implicitHeight: 20
            radius: 10
            color: "transparent"
            border.width: 2
            border.color: row.chosen ? VomaColors.deepGold : VomaColors.inkMuted
            Rectangle {
                anchors.centerIn: parent
                visible: row.chosen
                width: 10
                height: 10
                radius: 5
                color: VomaColors.deepGold
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "choiceTitle"
                Layout.fillWidth: true
                text: row.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: VomaFonts.family
                font.pixelSize: 15
                font.weight: row.chosen ? Font.DemiBold : Font.Normal
                color: row.chosen ? VomaColors.deepGold : VomaColors.ink
            }
            Text {
                Layout.fillWidth: true
                visible: text !== ""
                text: row.subtitle
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                font.family: VomaFonts.family
                font.pixelSize: 13
                color: VomaColors.inkMuted
            }
        }
        Row {
            id: ends
            spacing: 0
        }
    }
}
