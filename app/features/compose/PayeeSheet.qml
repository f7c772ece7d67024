import QtQuick
import QtQuick.Layouts
import Voma

// The member's saved reimbursement accounts in stored order; a tap chooses one.
// The plus adds one without leaving the entry, so what is typed there stays.
Column {
    id: payees
    property var choices: []
    signal picked(string id)
    signal addRequested
    topPadding: 12
    bottomPadding: 12

    Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 36; height: 4; radius: 2; color: VomaColors.hairline }
    RowLayout {
        x: 20
        width: payees.width - 28
        Text {
            Layout.fillWidth: true
            topPadding: 12
            bottomPadding: 8
            text: AppLocalizations.pick("My receive accounts", "Мои счета", "我的收款账户")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: VomaFonts.family
            font.pixelSize: 17
            font.weight: Font.Bold
            color: VomaColors.ink
        }
        VomaListIconButton {
            objectName: "addPayee"
            icon: 0xEB0B
            tooltip: AppLocalizations.pick("Add reimbursement account", "Добавить счёт для возмещения", "添加报销账户")
            onPressed: payees.addRequested()
        }
    }
    Text {
        objectName: "noPayees"
        visible: payees.choices.length === 0
        x: 20
        bottomPadding: 12
        text: AppLocalizations.pick("No reimbursement account yet", "Счетов для возмещения пока нет", "还没有报销账户")
        textFormat: Text.PlainText
        font.family: VomaFonts.family
        font.pixelSize: 14
        color: VomaColors.inkMuted
    }
    Repeater {
        model: payees.choices
        Item {
            id: row
            required property var modelData
            objectName: "payee_" + modelData.id
            width: payees.width
            height: modelData.note !== "" ? 68 : 52
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                Column {
                    Layout.fillWidth: true
                    Text {
                        width: parent.width
                        text: row.modelData.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: VomaFonts.family
                        font.pixelSize: 15
                        color: VomaColors.ink
                    }
                    Text {
                        visible: row.modelData.note !== ""
                        width: parent.width
                        text: row.modelData.note
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 2
                        wrapMode: Text.Wrap
                        font.family: VomaFonts.family
                        font.pixelSize: 13
                        color: VomaColors.inkMuted
                    }
                }
                Text {
                    visible: row.modelData.selected
                    text: String.fromCodePoint(0xEA5E)
                    textFormat: Text.PlainText
                    font.family: VomaFonts.outlineIcons
                    font.pixelSize: 18
                    color: "#C8924A"
                }
            }
            MouseArea { anchors.fill: parent; onClicked: payees.picked(row.modelData.id) }
        }
    }
}
