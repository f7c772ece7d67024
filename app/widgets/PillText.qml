import QtQuick
import Voma

// The one-line label of pills and chips, lifted by 6 % of its size so that it
// sits optically centred.
Text {
    textFormat: Text.PlainText
    maximumLineCount: 1
    elide: Text.ElideRight
    lineHeightMode: Text.ProportionalHeight
    lineHeight: 1.45
    font.family: VomaFonts.family
    font.pixelSize: 14
    transform: Translate { y: -0.06 * font.pixelSize }
}
