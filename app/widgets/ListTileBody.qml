import QtQuick
import QtQuick.Layouts
import Voma

// The body of the switch and checkbox rows: an optional leading control, the
// title with an optional subtitle, and the row's trailing control. The whole row
// is one tap target: a tap anywhere on it, the trailing control included, comes
// out as `tapped`.
Item {
    id: body
    property string title
    property string subtitle
    property Component secondary: null
    property real contentPadding: 16
    default property alias trailing: trailingBox.data
    signal tapped()

    implicitWidth: row.implicitWidth + 2 * contentPadding
    implicitHeight: Math.max(subtitle !== "" ? 72 : 56, row.implicitHeight + 8)

    Rectangle {
        anchors.fill: parent
        color: VomaColors.ink
        opacity: !body.enabled ? 0 : tapArea.pressed ? 0.08 : tapArea.containsMouse ? 0.04 : 0
    }
    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: body.contentPadding
        anchors.rightMargin: body.contentPadding
        spacing: 16
        Loader {
            active: body.secondary !== null
            visible: active
            sourceComponent: body.secondary
            Layout.preferredWidth: Math.max(40, item ? item.implicitWidth : 0)
            Layout.alignment: Qt.AlignVCenter
        }
        Column {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            spacing: 2
            Text {
                objectName: "listTileTitle"
                width: parent.width
                textFormat: Text.PlainText
                text: body.title
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.family: VomaFonts.family
                font.pixelSize: 16
                color: VomaColors.ink
                opacity: body.enabled ? 1 : 0.38
            }
            Text {
                objectName: "listTileSubtitle"
                visible: body.subtitle !== ""
                width: parent.width
                textFormat: Text.PlainText
                text: body.subtitle
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.family: VomaFonts.family
                font.pixelSize: 14
                color: VomaColors.inkMuted
                opacity: body.enabled ? 1 : 0.38
            }
        }
        Item {
            id: trailingBox
            Layout.alignment: Qt.AlignVCenter
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
        }
    }
    MouseArea {
        id: tapArea
        z: 1
        anchors.fill: parent
        hoverEnabled: true
        enabled: body.enabled
        onClicked: body.tapped()
    }
}
