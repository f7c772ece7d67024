import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic as Basic
import Voma

// A batch of incoming files none of which can be attached (too large, or not a
// file an entry can hold): the user throws it away or leaves it for later.
Dialog {
    id: dialog
    objectName: "shareEmptyBatchDialog"
    // "tooLarge" or "unreadable".
    property string reason: "unreadable"
    property bool answered: false
    signal answer(bool discard)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(400 + 48, (parent ? parent.width : 448) - 48)
    padding: 24
    topPadding: 12
    closePolicy: Popup.CloseOnEscape
    function ask(word) {
        reason = word
        answered = false
        open()
    }
    function give(discard) {
        if (answered) return
        answered = true
        close()
        answer(discard)
    }
    // Dismissed without a button: as "Later".
    onClosed: give(false)

    background: Rectangle {
        radius: 28
        color: VomaColors.card
    }
    header: Text {
        leftPadding: 24
        rightPadding: 24
        topPadding: 24
        text: AppLocalizations.pick("Pending attachments", "Ожидающие вложения", "待处理附件")
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.family: VomaFonts.family
        font.pixelSize: 20
        font.weight: Font.DemiBold
        color: VomaColors.ink
    }
    contentItem: Text {
        objectName: "shareEmptyBatchText"
        text: dialog.reason === "tooLarge"
              ? AppLocalizations.pick("File is too large", "Файл слишком большой", "文件过大")
              : AppLocalizations.pick("Can't open this file", "Не удаётся открыть файл", "无法打开此文件")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.family: VomaFonts.family
        font.pixelSize: 14
        color: VomaColors.ink
    }
    footer: Item {
        implicitHeight: discard.implicitHeight + 24
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 24
            spacing: 8
            Basic.Button {
                id: later
                objectName: "shareEmptyBatchLater"
                flat: true
                text: AppLocalizations.pick("Later", "Позже", "稍后")
                font.family: VomaFonts.family
                font.pixelSize: 15
                contentItem: Text {
                    text: later.text
                    textFormat: Text.PlainText
                    font: later.font
                    color: VomaColors.ink
                }
                onClicked: dialog.give(false)
            }
            Basic.Button {
                id: discard
                objectName: "shareEmptyBatchDiscard"
                text: AppLocalizations.pick("Discard this batch", "Отбросить эту партию", "丢弃这批文件")
                font.family: VomaFonts.family
                font.pixelSize: 15
                background: Rectangle {
                    radius: 20
                    color: VomaColors.accentFill
                }
                contentItem: Text {
                    text: discard.text
                    textFormat: Text.PlainText
                    font: discard.font
                    color: VomaColors.accentInk
                }
                onClicked: dialog.give(true)
            }
        }
    }
}
