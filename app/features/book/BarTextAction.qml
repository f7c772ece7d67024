import QtQuick
import Voma

// A text action at the end of a page's top bar ("Save", "Manage roles").
Text {
    id: action
    property bool active: true
    signal tapped
    rightPadding: 8
    height: 40
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
    font.family: VomaFonts.family
    font.pixelSize: 15
    font.weight: Font.DemiBold
    color: active ? VomaColors.accentInk : VomaColors.inkMuted
    TapHandler {
        enabled: action.active
        onTapped: action.tapped()
    }
}
