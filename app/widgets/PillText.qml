import QtQuick
import Voma

// The one-line label of pills and chips: line height 1.45 with the extra space
// split evenly above and below (Qt puts it all below the text), lifted by 6 % of
// its size so that it sits optically centred.
Text {
    id: pill
    textFormat: Text.PlainText
    maximumLineCount: 1
    elide: Text.ElideRight
    lineHeightMode: Text.ProportionalHeight
    lineHeight: 1.45
    font.family: VomaFonts.family
    font.pixelSize: 14
    FontMetrics { id: metrics; font: pill.font }
    readonly property real evenLeading: (lineHeight - 1) * metrics.height / 2
    transform: Translate { y: pill.evenLeading - 0.06 * pill.font.pixelSize }
}
