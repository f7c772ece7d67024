import QtQuick
import QtQuick.Controls
import Voma

// The searchable grid of accounts or categories: add, search and close on top,
// then the recent row and the titled sections the model gives for the query.
// Titles come from records and are shown as plain text.
Rectangle {
    id: panel
    required property PickPanelModel model
    property bool focusSearch: false
    signal picked(string id)
    signal closed
    signal addRequested

    color: VomaColors.card
    radius: 20
    // Only the top corners are rounded.
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 20
        color: parent.color
    }
    Rectangle {
        width: parent.width
        height: 1
        color: Qt.rgba(VomaColors.hairline.r, VomaColors.hairline.g, VomaColors.hairline.b, 0.45)
        visible: false
    }

    Component.onCompleted: if (focusSearch) search.forceActiveFocus()

    Row {
        id: top
        x: 8
        y: 10
        width: parent.width - 16
        height: 40
        spacing: 4
        IconTap {
            objectName: "pickAdd"
            visible: panel.model.canAdd
            glyph: 0xEB0B
            tip: panel.model.searchHint
            onTapped: panel.addRequested()
        }
        Rectangle {
            width: top.width - (panel.model.canAdd ? 2 * 40 + 8 : 40 + 4)
            height: 36
            anchors.verticalCenter: parent.verticalCenter
            radius: 12
            color: Qt.rgba(VomaColors.accentFill.r, VomaColors.accentFill.g, VomaColors.accentFill.b, 0.55)
            Text {
                textFormat: Text.PlainText
                id: searchGlyph
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                text: String.fromCodePoint(0xEB1C)
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 16
                color: VomaColors.inkMuted
            }
            TextInput {
                id: search
                objectName: "pickSearch"
                anchors.left: searchGlyph.right
                anchors.leftMargin: 8
                anchors.right: clearQuery.left
                anchors.verticalCenter: parent.verticalCenter
                font.family: VomaFonts.family
                font.pixelSize: 13
                color: VomaColors.ink
                clip: true
                onTextEdited: panel.model.query = text
                Keys.onEscapePressed: panel.closed()
                Text {
                    visible: search.text.length === 0
                    text: panel.model.searchHint
                    textFormat: Text.PlainText
                    font: search.font
                    color: VomaColors.inkMuted
                }
            }
            IconTap {
                id: clearQuery
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: search.text.length > 0
                glyph: 0xEB55
                onTapped: {
                    search.text = ""
                    panel.model.query = ""
                    search.forceActiveFocus()
                }
            }
        }
        IconTap {
            objectName: "pickClose"
            glyph: 0xEA5F
            onTapped: panel.closed()
        }
    }

    component IconTap: Item {
        id: iconTap
        property int glyph
        property string tip: ""
        signal tapped
        width: 36
        height: 36
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: String.fromCodePoint(iconTap.glyph)
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 20
            color: VomaColors.inkMuted
        }
        MouseArea { anchors.fill: parent; onClicked: iconTap.tapped() }
    }

    Text {
        anchors.centerIn: list
        visible: panel.model.empty
        text: panel.model.prompt
        textFormat: Text.PlainText
        font.family: VomaFonts.family
        font.pixelSize: 14
        color: VomaColors.inkMuted
    }

    ListView {
        id: list
        objectName: "pickList"
        anchors.top: top.bottom
        anchors.topMargin: 4
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: panel.model.rows
        footer: Item { height: 16 }
        delegate: Loader {
            required property var modelData
            width: ListView.view.width
            sourceComponent: modelData.kind === "grid" ? gridRow : headingRow
            property var row: modelData
        }
    }

    Component {
        id: headingRow
        Text {
            readonly property bool group: parent.row.kind === "groupHeading"
            leftPadding: group ? 24 : 16
            topPadding: group ? 2 : 10
            rightPadding: 16
            bottomPadding: 8
            text: parent.row.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: VomaFonts.family
            font.pixelSize: group ? 12 : 13
            font.weight: group ? Font.DemiBold : Font.Medium
            color: VomaColors.inkMuted
        }
    }

    Component {
        id: gridRow
        Item {
            id: grid
            readonly property int columns: Math.max(1, Math.floor((width - 16 + 4) / 84))
            readonly property real tileWidth: Math.min(80, (width - 16 - (columns - 1) * 4) / columns)
            implicitHeight: flow.implicitHeight + 8
            Flow {
                id: flow
                x: 8
                width: parent.width - 16
                spacing: 4
                Repeater {
                    model: grid.parent.row.items
                    Rectangle {
                        id: tile
                        required property var modelData
                        objectName: "pickTile_" + modelData.id
                        width: grid.tileWidth
                        height: 87
                        radius: 12
                        color: modelData.id === panel.model.selectedId ? VomaColors.accentFill : (tileTap.pressed ? Qt.rgba(VomaColors.ink.r, VomaColors.ink.g, VomaColors.ink.b, 0.06) : "transparent")
                        Behavior on color { ColorAnimation { duration: 200 } }
                        Column {
                            anchors.horizontalCenter: parent.horizontalCenter
                            y: 10
                            width: parent.width - 4
                            spacing: 6
                            CategoryIcon {
                                anchors.horizontalCenter: parent.horizontalCenter
                                iconKey: tile.modelData.icon
                                size: 28
                                color: VomaColors.fromArgb(tile.modelData.color)
                            }
                            Text {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: tile.modelData.title
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                maximumLineCount: 3
                                elide: Text.ElideRight
                                lineHeight: 1.15
                                font.family: VomaFonts.family
                                font.pixelSize: 11
                                color: VomaColors.ink
                            }
                        }
                        MouseArea { id: tileTap; anchors.fill: parent; onClicked: panel.picked(tile.modelData.id) }
                    }
                }
            }
        }
    }
}
