import QtQuick
import Voma

// The status of a document as a small pill in the status's colours.
Rectangle {
    id: tag
    property string status: "pending"
    implicitWidth: label.implicitWidth + 14
    implicitHeight: label.implicitHeight + 4
    radius: height / 2
    color: DocStatusTone.background(status, VomaColors.dark)
    Text {
        id: label
        anchors.centerIn: parent
        textFormat: Text.PlainText
        text: DocStatusTone.label(tag.status, AppLocalizations.localeName)
        font.family: VomaFonts.family
        font.pixelSize: 12
        color: DocStatusTone.foreground(tag.status, VomaColors.dark)
    }
}
