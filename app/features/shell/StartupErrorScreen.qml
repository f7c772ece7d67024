import QtQuick
import QtQuick.Controls

// Shown instead of the application when start-up fails; no state, no retry.
Rectangle {
    id: root
    required property string errorText
    color: "white"

    Flickable {
        anchors.fill: parent
        anchors.margins: 24
        contentHeight: column.height
        clip: true

        Column {
            id: column
            width: parent.width
            spacing: 16

            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: "Voma启动失败 / VOMA could not start"
                font.pixelSize: 24
                wrapMode: Text.Wrap
            }
            Text {
                textFormat: Text.PlainText
                width: parent.width
                text: "请复制以下错误信息用于排查。"
                wrapMode: Text.Wrap
            }
            TextEdit {
                objectName: "errorDetails"
                width: parent.width
                textFormat: TextEdit.PlainText
                text: root.errorText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
            }
        }
    }
}
