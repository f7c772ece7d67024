import QtQuick
import QtQuick.Controls
import Voma

// Another device's card pasted by hand: one text field; Confirm hands on the text
// as typed when it is not blank.
Dialog {
    id: dialog
    // Names the dialog and its controls: "<prefix>ManualDialog", "…ManualField", "…ManualConfirm".
    property string namePrefix: ""
    signal entered(string text)
    objectName: dialog.namePrefix + "ManualDialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    padding: 20
    onClosed: destroy()
    background: Rectangle {
        radius: VomaTheme.radius
        color: VomaColors.card
    }
    header: Text {
        padding: 20
        bottomPadding: 0
        text: AppLocalizations.pick("Enter manually", "Ввести вручную", "手动输入")
        textFormat: Text.PlainText
        font.family: VomaFonts.family
        font.pixelSize: 18
        font.weight: Font.DemiBold
        color: VomaColors.ink
    }
    contentItem: ScrollView {
        implicitHeight: Math.min(Math.max(cardField.implicitHeight, 4 * 22), 8 * 22)
        TextArea {
            id: cardField
            objectName: dialog.namePrefix + "ManualField"
            focus: true
            wrapMode: TextEdit.WrapAnywhere
            textFormat: TextEdit.PlainText
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            placeholderTextColor: VomaColors.inkMuted
            background: Rectangle {
                radius: 8
                color: VomaColors.accentFill
            }
            placeholderText: AppLocalizations.pick("Paste the encryption public key text to add the device.",
                                                   "Вставьте текст открытого ключа шифрования, чтобы добавить устройство.",
                                                   "粘贴加密公钥文本以添加设备。")
            font.family: VomaFonts.family
            font.pixelSize: 14
            color: VomaColors.ink
        }
    }
    footer: Row {
        layoutDirection: Qt.RightToLeft
        spacing: 8
        padding: 16
        TreasureButton {
            objectName: dialog.namePrefix + "ManualConfirm"
            text: AppLocalizations.pick("Confirm", "Подтвердить", "确认")
            onClicked: {
                const typed = cardField.text
                dialog.close()
                if (typed.trim() !== "") dialog.entered(typed)
            }
        }
        QuietButton {
            text: AppLocalizations.pick("Cancel", "Отмена", "取消")
            onClicked: dialog.close()
        }
    }
    Component.onCompleted: cardField.forceActiveFocus()
}
