import QtQuick
import QtQuick.Controls
import Voma

// An icon action of a page's top bar with its tooltip.
Text {
    id: button
    property int glyph
    property string tip
    signal tapped
    width: 40
    height: 40
    text: String.fromCodePoint(glyph)
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    font.family: VomaFonts.outlineIcons
    font.pixelSize: 22
    color: VomaColors.ink
    VomaToolTip {
        visible: hover.hovered && button.tip.length > 0
        text: button.tip
    }
    HoverHandler { id: hover }
    TapHandler { onTapped: button.tapped() }
}
