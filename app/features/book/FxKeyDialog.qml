import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// The rate service's key: a masked field, the way to get a key, the failure of
// the last try under it, and "Connect", which stores the key and fetches with it.
// It cannot be dismissed while connecting; a working key closes it.
Dialog {
    id: dialog
    objectName: "fxKeyDialog"
    required property FxPageModel model
    property string storedKey: ""
    property bool connecting: false
    property string error: ""

    modal: true
    // Dimmed beneath, so that the dialog stands apart from a panel of the same colour.
    Overlay.modal: Rectangle { color: Qt.rgba(0, 0, 0, 0.4) }
    anchors.centerIn: parent
    width: Math.min(420, (parent ? parent.width : 420) - 48)
    padding: 24
    closePolicy: connecting ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    title: AppLocalizations.pick("Rate key", "Ключ курса", "汇率密钥")

    function connectKey() {
        if (connecting) return
        connecting = true
        error = ""
        dialog.model.connectKey(field.text)
    }
    Connections {
        target: dialog.model
        function onConnectEnded(failure) {
            if (!dialog.visible) return
            if (failure.length === 0) {
                dialog.close()
                return
            }
            dialog.connecting = false
            dialog.error = failure
        }
    }
    onClosed: dialog.destroy()
    Component.onDestruction: dialog.model.keyDialogClosed()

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
        font.family: VomaFonts.family
        font.pixelSize: 20
        font.weight: Font.DemiBold
        color: VomaColors.ink
    }
    contentItem: PinPromptWidth {
        Column {
            width: parent.width
            spacing: 8
            VomaTextField {
                id: field
                objectName: "fxKeyField"
                width: parent.width
                focus: true
                text: dialog.storedKey
                echoMode: TextInput.Password
                enabled: !dialog.connecting
                hint: AppLocalizations.pick("ExchangeRate-API key", "Ключ ExchangeRate-API", "ExchangeRate-API 密钥")
                EnterKey.type: Qt.EnterKeyDone
                onAccepted: dialog.connectKey()
            }
            QuietButton {
                objectName: "fxKeyHelp"
                tone: VomaColors.accentInk
                font.pixelSize: 13
                enabled: !dialog.connecting
                text: AppLocalizations.pick("How to get a key", "Как получить ключ", "如何获得密钥")
                onClicked: Qt.openUrlExternally("https://www.exchangerate-api.com")
            }
            Text {
                objectName: "fxKeyError"
                visible: dialog.error.length > 0
                width: parent.width
                text: dialog.error
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: VomaFonts.family
                font.pixelSize: 13
                color: "#C43C3C"
            }
        }
    }
    footer: Item {
        implicitHeight: connect.implicitHeight + 24
        TreasureButton {
            id: connect
            objectName: "fxKeyConnect"
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.top: parent.top
            text: dialog.connecting ? "" : AppLocalizations.pick("Connect", "Подключить", "连接")
            onClicked: dialog.connectKey()
            SmoothCircularProgressIndicator {
                anchors.centerIn: parent
                visible: dialog.connecting
                width: 18
                height: 18
                strokeWidth: 2
                color: "white"
            }
        }
    }
    Component.onCompleted: field.forceActiveFocus()
}
