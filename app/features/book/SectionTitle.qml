import QtQuick
import Voma

// The small muted title above a card of rows.
Text {
    leftPadding: 4
    topPadding: 8
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font.family: VomaFonts.family
    font.pixelSize: 13
    font.weight: Font.DemiBold
    color: VomaColors.inkMuted
}
