import QtQuick
import Voma

// The card of a side panel: centred, 560 wide, as tall as the window less 24 above
// and below but at most 900, rounded and clipped.
Rectangle {
    id: frame
    property real windowHeight: parent ? parent.height : 0
    width: 560
    height: ShellRules.panelHeight(windowHeight)
    radius: 20
    color: VomaColors.card
    clip: true
}
