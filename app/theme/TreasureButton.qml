import QtQuick
import QtQuick.Controls.Basic
import Voma

// The filled button: gold with dark text; disabled, the gold at 40 % and the text at 50 %.
Button {
    id: button
    leftPadding: 20
    rightPadding: 20
    topPadding: 10
    bottomPadding: 10
    font.family: VomaFonts.family
    font.pixelSize: 15
    font.weight: Font.DemiBold

    contentItem: Text {
        text: button.text
        textFormat: Text.PlainText
        font: button.font
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        color: VomaColors.onGold
        opacity: button.enabled ? 1 : 0.5
    }
    background: Rectangle {
        implicitHeight: 40
        radius: VomaTheme.radius
        color: button.enabled ? VomaColors.gold : Qt.rgba(VomaColors.gold.r, VomaColors.gold.g, VomaColors.gold.b, 0.4)
        opacity: button.down ? 0.85 : 1
    }
}
