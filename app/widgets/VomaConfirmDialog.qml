import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic as Basic
import Voma

// A question asked before something happens, in the program's dialog look: a
// rounded card with the title and the question, and at the trailing end the way
// out first and the action last, filled red when it destroys something.
Dialog {
    id: dialog
    property string text
    property string confirmText
    property string cancelText: AppLocalizations.pick("Cancel", "Отмена", "取消")
    property bool destructive: false
    readonly property alias cancelButton: cancel
    readonly property alias confirmButton: confirm
    // The cancel button was pressed (before `rejected`), for dialogs whose way out is a choice of its own.
    signal cancelChosen
    // False: the confirm button only says so (confirmPressed), for dialogs that check before they close.
    property bool confirmCloses: true
    signal confirmPressed
    readonly property real cardWidth: Math.min(420, (parent ? parent.width : 420) - 48)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: cardWidth
    padding: 24
    topPadding: 12

    background: Rectangle {
        radius: 28
        color: VomaColors.card
    }
    header: Text {
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        text: dialog.title
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: VomaFonts.family
        font.pixelSize: 20
        font.weight: Font.DemiBold
        color: VomaColors.ink
    }
    // The text's width is set outright, so that its height never feeds back into the dialog's width.
    contentItem: Item {
        implicitHeight: body.implicitHeight
        Text {
            id: body
            width: dialog.cardWidth - 48
            text: dialog.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: VomaFonts.family
            font.pixelSize: 15
            color: VomaColors.ink
        }
    }
    footer: Item {
        implicitHeight: confirm.implicitHeight + 24
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 24
            spacing: 8
            Basic.Button {
                id: cancel
                visible: text.length > 0
                flat: true
                text: dialog.cancelText
                leftPadding: 16
                rightPadding: 16
                font.family: VomaFonts.family
                font.pixelSize: 15
                contentItem: Text {
                    text: cancel.text
                    textFormat: Text.PlainText
                    font: cancel.font
                    color: VomaColors.ink
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitHeight: 40
                    radius: VomaTheme.radius
                    color: VomaColors.ink
                    opacity: cancel.down ? 0.08 : cancel.hovered ? 0.04 : 0
                }
                onClicked: {
                    dialog.cancelChosen()
                    dialog.reject()
                }
            }
            Basic.Button {
                id: confirm
                text: dialog.confirmText
                leftPadding: 20
                rightPadding: 20
                font.family: VomaFonts.family
                font.pixelSize: 15
                font.weight: Font.DemiBold
                contentItem: Text {
                    text: confirm.text
                    textFormat: Text.PlainText
                    font: confirm.font
                    color: dialog.destructive ? "white" : VomaColors.onGold
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: Rectangle {
                    implicitHeight: 40
                    radius: VomaTheme.radius
                    color: dialog.destructive ? "#C43C3C" : VomaColors.gold
                    opacity: confirm.down ? 0.85 : 1
                }
                onClicked: {
                    if (dialog.confirmCloses)
                        dialog.accept()
                    else
                        dialog.confirmPressed()
                }
            }
        }
    }
}
