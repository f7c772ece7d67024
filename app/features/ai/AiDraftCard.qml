import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// One draft of an answer: what it would record and what it still lacks, with
// "Confirm" for a ready one, a check box in selection mode and a check mark once
// recorded. Tapping opens the entry sheet on it; a long press starts selecting.
Item {
    id: card
    required property var draft
    property bool selecting: false
    signal tapped
    signal pressed
    signal confirmed

    implicitHeight: Math.max(64, body.implicitHeight + 20)
    Accessible.role: Accessible.Button
    Accessible.name: draft.kindLabel + " " + draft.amount

    RowLayout {
        anchors.fill: parent
        spacing: 8
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 14
            color: VomaColors.card
            border.width: card.draft.selected ? 2 : 0
            border.color: VomaColors.gold
            TapHandler {
                onTapped: card.tapped()
                onLongPressed: card.pressed()
            }
            ColumnLayout {
                id: body
                anchors.fill: parent
                anchors.margins: 10
                spacing: 4
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Text {
                        text: card.draft.kindLabel
                        textFormat: Text.PlainText
                        font.family: VomaFonts.family
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        color: VomaColors.ink
                    }
                    Text {
                        objectName: "draftAmount"
                        Layout.fillWidth: true
                        text: card.draft.amount
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.family: VomaFonts.family
                        font.pixelSize: 15
                        font.weight: Font.Bold
                        color: VomaColors.docAmountColor(card.draft.kind, VomaColors.dark)
                    }
                    VomaListIconButton {
                        visible: card.draft.open && !card.selecting
                        icon: 0xEB04
                        tooltip: AppLocalizations.pick("Edit", "Изменить", "编辑")
                        onPressed: card.tapped()
                    }
                }
                Text {
                    objectName: "draftDetails"
                    visible: text.length > 0
                    Layout.fillWidth: true
                    text: card.draft.details
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.family: VomaFonts.family
                    font.pixelSize: 13
                    color: VomaColors.inkMuted
                }
                Text {
                    visible: text.length > 0
                    Layout.fillWidth: true
                    text: card.draft.note
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.family: VomaFonts.family
                    font.pixelSize: 13
                    color: VomaColors.inkMuted
                }
            }
        }
        // As wide as what it shows, so a long "Confirm" is never cut at the edge;
        // the draft's body takes the rest.
        Item {
            visible: slot.item !== null
            Layout.preferredWidth: Math.max(48, slot.implicitWidth)
            Layout.fillHeight: true
            Loader {
                id: slot
                anchors.centerIn: parent
                sourceComponent: !card.draft.open ? recordedMark
                               : card.selecting ? selectBox
                               : card.draft.ready ? confirmButton : null
                onLoaded: if (!VomaTheme.reducedMotion) appear.restart()
                ParallelAnimation {
                    id: appear
                    NumberAnimation { target: slot; property: "opacity"; from: 0; to: 1; duration: 280 }
                    NumberAnimation { target: slot; property: "scale"; from: 0.86; to: 1; duration: 280; easing.type: Easing.OutCubic }
                }
            }
        }
    }
    Component {
        id: confirmButton
        TreasureButton {
            objectName: "draftConfirm"
            leftPadding: 14
            rightPadding: 14
            text: AppLocalizations.pick("Confirm", "Подтвердить", "确认")
            font.pixelSize: 14
            onClicked: card.confirmed()
        }
    }
    Component {
        id: selectBox
        VomaCheckbox {
            objectName: "draftSelect"
            value: card.draft.selected
            onChanged: card.tapped()
        }
    }
    Component {
        id: recordedMark
        Text {
            objectName: "draftRecorded"
            Accessible.name: AppLocalizations.pick("Recorded", "Записано", "已记")
            textFormat: Text.PlainText
            text: String.fromCodePoint(0xEA5E)
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 26
            color: VomaColors.gold
        }
    }
}
