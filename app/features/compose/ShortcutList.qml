import QtQuick
import QtQuick.Layouts
import Voma

// The book's shortcuts under the tab row: a card per shortcut with its name and
// detail line; a tap fills the form from it, the cross removes it at once.
Column {
    id: list
    required property ComposeSheet sheet
    padding: 20
    spacing: 10

    Text {
        objectName: "shortcutsEmpty"
        visible: list.sheet.shortcutRows.length === 0
        width: list.width - 40
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        lineHeight: 1.5
        textFormat: Text.PlainText
        font.family: VomaFonts.family
        font.pixelSize: 14
        color: VomaColors.inkMuted
        text: AppLocalizations.pick("No shortcuts yet. Record one, collapse the keypad, then tap Save shortcut.",
                                    "Ярлыков нет. Запишите, сверните клавиатуру и нажмите «Сохранить».",
                                    "还没有快捷。先记一笔，收起键盘后点「存为快捷」。")
    }

    Repeater {
        model: list.sheet.shortcutRows
        Rectangle {
            id: card
            required property var modelData
            objectName: "shortcut_" + modelData.id
            width: list.width - 40
            height: 64
            radius: 20
            color: VomaColors.card
            border.width: 1
            border.color: VomaColors.hairline
            MouseArea {
                anchors.fill: parent
                onClicked: list.sheet.applyShortcut(card.modelData.id)
            }
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                spacing: 12
                Column {
                    Layout.fillWidth: true
                    spacing: 4
                    Text {
                        width: parent.width
                        text: card.modelData.name
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.family: VomaFonts.family
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                        color: VomaColors.ink
                    }
                    RowLayout {
                        width: parent.width
                        spacing: 0
                        Text {
                            objectName: "shortcutDetail"
                            text: card.modelData.detail
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            Layout.preferredWidth: implicitWidth
                            Layout.minimumWidth: 0
                            font.family: VomaFonts.family
                            font.pixelSize: 12
                            color: VomaColors.inkMuted
                        }
                        // A transfer: its accounts, with an arrow when both are known.
                        Item { visible: card.modelData.transfer && (card.modelData.from !== "" || card.modelData.to !== ""); width: 8; height: 1 }
                        Text {
                            visible: card.modelData.transfer && card.modelData.from !== ""
                            Layout.preferredWidth: implicitWidth
                            Layout.minimumWidth: 0
                            text: card.modelData.from
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.family: VomaFonts.family
                            font.pixelSize: 12
                            color: VomaColors.inkMuted
                        }
                        Text {
                            visible: card.modelData.transfer && card.modelData.from !== "" && card.modelData.to !== ""
                            Layout.leftMargin: 4
                            Layout.rightMargin: 4
                            text: String.fromCodePoint(0xEA1C)
                            textFormat: Text.PlainText
                            font.family: VomaFonts.outlineIcons
                            font.pixelSize: 14
                            color: VomaColors.inkMuted
                        }
                        Text {
                            visible: card.modelData.transfer && card.modelData.to !== ""
                            Layout.preferredWidth: implicitWidth
                            Layout.minimumWidth: 0
                            text: card.modelData.to
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.family: VomaFonts.family
                            font.pixelSize: 12
                            color: VomaColors.inkMuted
                        }
                        Item { Layout.fillWidth: true }
                    }
                }
                Text {
                    objectName: "shortcutRemove"
                    text: String.fromCodePoint(0xEB55)
                    textFormat: Text.PlainText
                    font.family: VomaFonts.outlineIcons
                    font.pixelSize: 16
                    color: VomaColors.inkMuted
                    MouseArea {
                        anchors.fill: parent
                        anchors.margins: -10
                        onClicked: list.sheet.removeShortcut(card.modelData.id)
                    }
                }
            }
        }
    }
}
