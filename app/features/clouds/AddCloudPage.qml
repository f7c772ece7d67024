import QtQuick
import QtQuick.Controls
import Voma

// A cloud typed in by hand: name, address, certificate pin and an optional
// creation token. Confirm checks the fields, asks the server over the pin and
// saves the cloud; the page closes with it, or stays with the reason.
Rectangle {
    id: page
    objectName: "addCloudPage"
    property bool canGoBack: true
    property string error: ""
    property bool tokenVisible: false
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas

    CloudConnect {
        id: connect
        objectName: "addCloudConnect"
        localeName: AppLocalizations.localeName
        onSaved: cloud => PageNav.closePage(page, cloud)
        onFailed: text => page.error = text
        onAsked: question => page.askPinChange(question)
    }
    function save() {
        if (connect.busy) return
        error = ""
        connect.saveTyped(nameField.text, addressField.text, pinField.text, tokenField.text)
    }
    function dialogHost() {
        let host = page
        for (let at = page; at; at = at.parent) {
            if (at.isPageHost === true)
                host = at
        }
        return host
    }
    function askPinChange(question) {
        const dialog = pinQuestion.createObject(dialogHost(), { text: question })
        let agreed = false
        dialog.accepted.connect(() => agreed = true)
        dialog.closed.connect(() => {
            if (agreed) connect.confirmPinChange()
            else connect.declinePinChange()
            dialog.destroy()
        })
        dialog.open()
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: AppLocalizations.pick("Add cloud setup", "Добавить облако", "添加云端配置")
    }
    Flickable {
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        contentHeight: form.height + 32
        clip: true
        Column {
            id: form
            x: (parent.width - width) / 2
            width: Math.min(parent.width - 32, 560)
            spacing: 16
            topPadding: 8
            FieldLabel { text: AppLocalizations.pick("Name", "Название", "名称") }
            VomaTextField {
                id: nameField
                objectName: "cloudNameField"
                width: parent.width
                hint: AppLocalizations.pick("For example, home server", "Например, домашний сервер", "例如：家里的服务器")
                onAccepted: addressField.forceActiveFocus()
            }
            FieldLabel { text: AppLocalizations.pick("Server address", "Адрес сервера", "服务器地址") }
            VomaTextField {
                id: addressField
                objectName: "cloudAddressField"
                width: parent.width
                hint: "https://cloud.example.com:8443"
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText
                onAccepted: pinField.forceActiveFocus()
            }
            FieldLabel { text: AppLocalizations.pick("Certificate pin", "Отпечаток сертификата", "证书指纹") }
            VomaTextField {
                id: pinField
                objectName: "cloudPinField"
                width: parent.width
                hint: AppLocalizations.pick("sha256: followed by the certificate fingerprint",
                                            "sha256: и отпечаток сертификата", "sha256: 加证书指纹")
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                onAccepted: tokenField.forceActiveFocus()
            }
            FieldLabel {
                required: false
                text: AppLocalizations.pick("Ledger creation token (optional)", "Токен создания книги (необязательно)",
                                            "建账令牌（可选）")
            }
            VomaTextField {
                id: tokenField
                objectName: "cloudTokenField"
                width: parent.width
                rightPadding: 48
                hint: AppLocalizations.pick("Only creates a ledger slot. It cannot decrypt entries.",
                                            "Только создаёт место для книги. Расшифровать записи им нельзя.",
                                            "在云端建账的凭证")
                echoMode: page.tokenVisible ? TextInput.Normal : TextInput.Password
                passwordCharacter: "•"
                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                onAccepted: page.save()
                EyeButton {
                    objectName: "cloudTokenEye"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    shown: page.tokenVisible
                    onTapped: page.tokenVisible = !page.tokenVisible
                }
            }
            Text {
                objectName: "addCloudError"
                visible: page.error !== ""
                width: parent.width
                text: page.error
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: VomaFonts.family
                font.pixelSize: 14
                color: VomaColors.error
            }
            TreasureButton {
                objectName: "addCloudConfirm"
                width: parent.width
                enabled: !connect.busy
                text: AppLocalizations.pick("Confirm", "Подтвердить", "确认")
                onClicked: page.save()
            }
        }
    }

    // A field's label; a required one is followed by a star in the error colour.
    component FieldLabel: Row {
        property alias text: label.text
        property bool required: true
        Text {
            id: label
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: 14
            color: VomaColors.inkMuted
        }
        Text {
            visible: parent.required
            text: " *"
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: 14
            color: VomaColors.error
        }
    }
    component EyeButton: Text {
        property bool shown: false
        signal tapped
        width: 40
        height: 40
        text: String.fromCodePoint(shown ? 0xECF0 : 0xEA9A)
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        font.family: VomaFonts.outlineIcons
        font.pixelSize: 20
        color: VomaColors.inkMuted
        TapHandler { onTapped: parent.tapped() }
    }
    Component {
        id: pinQuestion
        VomaConfirmDialog {
            objectName: "cloudPinQuestion"
            title: AppLocalizations.pick("Certificate pin changed", "Отпечаток сертификата изменился", "证书指纹已变更")
            confirmText: AppLocalizations.pick("Use the new pin", "Использовать новый", "使用新指纹")
        }
    }
}
