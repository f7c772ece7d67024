import QtQuick
import Voma

// A currency's mark: a crypto currency's picture, round, in a square of 1.15 ×
// the size; any other currency's flag at that font size.
Item {
    id: icon
    property string currency
    property real size: 20
    readonly property var mark: FrameKit.currencyMark(currency)
    readonly property bool pictured: mark.picture !== ""

    implicitWidth: pictured ? 1.15 * size : flag.implicitWidth
    implicitHeight: pictured ? 1.15 * size : flag.implicitHeight

    Image {
        objectName: "currencyPicture"
        visible: icon.pictured
        anchors.centerIn: parent
        width: icon.size
        height: icon.size
        sourceSize: Qt.size(2 * icon.size, 2 * icon.size)
        source: icon.mark.picture
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
    Text {
        id: flag
        objectName: "currencyFlag"
        visible: !icon.pictured
        anchors.centerIn: parent
        textFormat: Text.PlainText
        // A currency without a flag or picture is marked by its code.
        text: icon.mark.flag !== "" ? icon.mark.flag : icon.currency
        font.family: icon.mark.flag !== "" ? "Noto Color Emoji" : VomaFonts.family
        font.pixelSize: icon.mark.flag !== "" ? icon.size : 0.6 * icon.size
        color: VomaColors.inkMuted
    }
}
