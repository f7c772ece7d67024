import QtQuick
import QtQuick.Controls
import Voma

// Asks for the creation token a cloud lacks before a book is put on it. Confirm
// closes only with a token; an empty field shows why it is needed instead.
VomaConfirmDialog {
    id: dialog
    objectName: "createTokenDialog"
    property bool tokenVisible: false
    property bool missing: false
    // The trimmed token once confirmed; empty when the dialog was dismissed.
    property string answer: ""
    // Called once with the answer when the dialog closes; the dialog then goes.
    property var resolve: null
    readonly property string why: AppLocalizations.pick(
        "The create token is only needed to put your own ledger on this cloud, or to create a ledger there.",
        "Токен создания нужен, только чтобы перенести свою книгу в это облако или создать там книгу.",
        "只有把自己的账本放到这个云上，或在云上新建账本时，才需要建账令牌。")

    title: AppLocalizations.pick("Create token", "Токен создания", "建账令牌")
    confirmText: AppLocalizations.pick("Confirm", "Подтвердить", "确认")
    confirmCloses: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: {
        const settle = dialog.resolve
        dialog.resolve = null
        dialog.destroy()
        if (settle)
            settle(dialog.answer)
    }
    onConfirmPressed: {
        const typed = field.text.trim()
        if (typed === "") {
            dialog.missing = true
            return
        }
        dialog.answer = typed
        dialog.accept()
    }

    contentItem: Column {
        spacing: 16
        Text {
            width: dialog.cardWidth - 48
            text: dialog.why
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: VomaFonts.family
            font.pixelSize: 15
            color: VomaColors.ink
        }
        VomaTextField {
            id: field
            objectName: "createTokenField"
            width: dialog.cardWidth - 48
            rightPadding: 48
            focus: true
            label: AppLocalizations.pick("Create token", "Токен создания", "建账令牌")
            hint: AppLocalizations.pick("Only creates a ledger slot. It cannot decrypt entries.",
                                        "Только создаёт место для книги. Расшифровать записи им нельзя.",
                                        "只能创建账本位置，无法解密记录。")
            error: dialog.missing
            echoMode: dialog.tokenVisible ? TextInput.Normal : TextInput.Password
            passwordCharacter: "•"
            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhSensitiveData
            EnterKey.type: Qt.EnterKeyDone
            onAccepted: dialog.confirmPressed()
            onTextChanged: dialog.missing = false
            Text {
                objectName: "createTokenEye"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                text: String.fromCodePoint(dialog.tokenVisible ? 0xECF0 : 0xEA9A)
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 20
                color: VomaColors.inkMuted
                TapHandler { onTapped: dialog.tokenVisible = !dialog.tokenVisible }
            }
        }
        Text {
            objectName: "createTokenError"
            visible: dialog.missing
            width: dialog.cardWidth - 48
            text: dialog.why
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: VomaFonts.family
            font.pixelSize: 12
            color: VomaColors.error
        }
    }
    Component.onCompleted: field.forceActiveFocus()
}
