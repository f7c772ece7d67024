import QtQuick
import Voma

// A short message at the bottom of its parent that goes by itself.
Rectangle {
    id: message
    property string text: ""
    function show(line) {
        text = line
        visible = true
        hide.restart()
    }
    visible: false
    z: 10
    anchors.horizontalCenter: parent.horizontalCenter
    anchors.bottom: parent.bottom
    anchors.bottomMargin: 24
    width: Math.min(parent.width - 32, messageText.implicitWidth + 32)
    height: messageText.implicitHeight + 24
    radius: 12
    color: VomaColors.ink
    Text {
        id: messageText
        objectName: "shortMessageText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, message.parent ? message.parent.width - 64 : implicitWidth)
        text: message.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: VomaFonts.family
        font.pixelSize: 14
        color: VomaColors.canvas
    }
    Timer {
        id: hide
        interval: 4000
        onTriggered: message.visible = false
    }
}
