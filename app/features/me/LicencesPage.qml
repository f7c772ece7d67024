import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// The licences of the fonts, icon sets and libraries the application ships, one
// card each; a tap on a card shows or hides its licence text.
Rectangle {
    id: page
    objectName: "licencesPage"
    property bool canGoBack: true
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card

    AboutInfo { id: about }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: AppLocalizations.pick("Licenses", "Лицензии", "许可")
    }

    ListView {
        id: list
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        clip: true
        spacing: 8
        model: about.licences
        header: Item { height: 4 }
        footer: Item { height: 24 }
        delegate: Rectangle {
            id: card
            required property var modelData
            required property int index
            property bool open: false
            objectName: "licence_" + index
            x: (list.width - width) / 2
            width: Math.min(list.width - 32, 640)
            height: cardColumn.implicitHeight + 24
            radius: VomaTheme.radius
            color: page.cardColor
            TapHandler { onTapped: card.open = !card.open }
            ColumnLayout {
                id: cardColumn
                x: 16
                y: 12
                width: parent.width - 32
                spacing: 8
                RowLayout {
                    Layout.fillWidth: true
                    Text {
                        objectName: "licenceName"
                        Layout.fillWidth: true
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        text: card.modelData.name
                        font.family: VomaFonts.family
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: VomaColors.ink
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: String.fromCodePoint(card.open ? 0xEA5F : 0xEA61)
                        font.family: VomaFonts.outlineIcons
                        font.pixelSize: 18
                        color: VomaColors.inkMuted
                    }
                }
                TextEdit {
                    objectName: "licenceText"
                    visible: card.open
                    Layout.fillWidth: true
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    text: card.modelData.text
                    font.family: VomaFonts.family
                    font.pixelSize: 12
                    color: VomaColors.inkMuted
                }
            }
        }
    }
}
