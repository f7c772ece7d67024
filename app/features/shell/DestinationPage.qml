import QtQuick
import QtQuick.Controls
import Voma

// A page not built yet: only its title, and a way back when it was pushed.
Rectangle {
    id: page
    property string title
    property bool canGoBack: false
    signal backRequested

    // Off where the page sits on a card of its own; a panel's card shows through too.
    property bool filled: true
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: filled && !inPanel ? VomaColors.canvas : "transparent"

    Row {
        x: VomaTheme.pageOnly().left
        y: 12
        spacing: 8
        Text {
            textFormat: Text.PlainText
            visible: page.canGoBack
            anchors.verticalCenter: parent.verticalCenter
            text: String.fromCodePoint(0xEA60)
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 24
            color: VomaColors.ink
            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                onClicked: page.backRequested()
            }
        }
        Text {
            textFormat: Text.PlainText
            text: page.title
            font.family: VomaFonts.family
            font.pixelSize: 22
            font.weight: Font.DemiBold
            color: VomaColors.ink
        }
    }
}
