import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// One language-model service: its API key (kept on this device only), its model,
// its own endpoint under "Advanced", the connection test that makes it ready,
// and clearing it.
Rectangle {
    id: page
    objectName: "aiProviderPage"
    property bool canGoBack: true
    property string vendor: "qwen"
    property bool advancedOpen: false
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card

    AiProviderModel {
        id: provider
        objectName: "aiProviderModel"
        vendor: page.vendor
        localeName: AppLocalizations.localeName
        onKeyLoaded: key => keyField.text = key
        onMessage: text => VomaNotice.show(text, "info")
        onCleared: {
            keyField.text = ""
            endpointField.text = ""
        }
    }
    Component.onCompleted: Qt.callLater(() => {
        endpointField.text = provider.endpoint
        provider.load()
    })
    function dialogHost() {
        let host = page
        for (let at = page; at; at = at.parent) {
            if (at.isPageHost === true)
                host = at
        }
        return host
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: provider.label
    }

    Flickable {
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        contentHeight: column.height + 24
        clip: true
        Column {
            id: column
            x: (parent.width - width) / 2
            width: Math.min(parent.width - 32, 640)
            spacing: 12
            Text {
                width: parent.width
                leftPadding: 16
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 13
                color: VomaColors.inkMuted
                text: AppLocalizations.pick("The key stays on this device", "Ключ остаётся на этом устройстве", "密钥只留在这台设备")
            }
            Rectangle {
                width: parent.width
                height: 64
                radius: VomaTheme.radius
                color: page.cardColor
                TextField {
                    id: keyField
                    objectName: "aiKeyField"
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    placeholderText: AppLocalizations.pick("API key", "Ключ API", "API Key")
                    echoMode: TextInput.Password
                    passwordCharacter: "•"
                    inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhSensitiveData
                    enabled: provider.loaded && !provider.testing
                    background: null
                    font.family: VomaFonts.family
                    font.pixelSize: 15
                    color: VomaColors.ink
                    placeholderTextColor: VomaColors.inkMuted
                    onAccepted: provider.saveKey(text)
                    onActiveFocusChanged: if (!activeFocus) provider.saveKey(text)
                }
            }
            Rectangle {
                width: parent.width
                height: 56
                radius: VomaTheme.radius
                color: page.cardColor
                Column {
                    width: parent.width
                    MeSettingRow {
                        objectName: "aiProviderModelRow"
                        label: AppLocalizations.pick("Model", "Модель", "模型档位")
                        value: provider.model
                        onTapped: if (!provider.testing) modelDialog.createObject(page.dialogHost()).open()
                    }
                }
            }
            Rectangle {
                width: parent.width
                height: advancedColumn.height
                radius: VomaTheme.radius
                color: page.cardColor
                Column {
                    id: advancedColumn
                    width: parent.width
                    MeSettingRow {
                        objectName: "aiAdvanced"
                        label: AppLocalizations.pick("Advanced", "Дополнительно", "高级")
                        chevron: true
                        onTapped: page.advancedOpen = !page.advancedOpen
                    }
                    TextField {
                        id: endpointField
                        objectName: "aiEndpointField"
                        visible: page.advancedOpen
                        x: 8
                        width: parent.width - 16
                        height: visible ? 52 : 0
                        placeholderText: AppLocalizations.pick("Leave empty for the official address",
                                                               "Пусто — официальный адрес", "留空则使用官方地址")
                        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhUrlCharactersOnly
                        background: null
                        font.family: VomaFonts.family
                        font.pixelSize: 14
                        color: VomaColors.ink
                        placeholderTextColor: VomaColors.inkMuted
                        onAccepted: provider.saveEndpoint(text)
                        onActiveFocusChanged: if (!activeFocus) provider.saveEndpoint(text)
                    }
                }
            }
            TreasureButton {
                objectName: "aiTest"
                width: parent.width
                height: 48
                enabled: provider.loaded && !provider.testing
                text: provider.testing ? AppLocalizations.pick("Reading", "Смотрю", "正在看")
                                       : AppLocalizations.pick("Test", "Проверить", "测试")
                font.family: VomaFonts.family
                font.pixelSize: 15
                onClicked: provider.test(keyField.text)
            }
            QuietButton {
                objectName: "aiClear"
                anchors.horizontalCenter: parent.horizontalCenter
                enabled: !provider.testing
                text: AppLocalizations.pick("Clear", "Очистить", "清除")
                font.family: VomaFonts.family
                font.pixelSize: 15
                onClicked: clearDialog.open()
            }
        }
    }

    Component {
        id: modelDialog
        ChoiceDialog {
            objectName: "aiProviderModelDialog"
            title: AppLocalizations.pick("Model", "Модель", "模型档位")
            current: provider.model
            options: provider.models.map(name => ({ value: name, label: name }))
            onChosen: value => provider.chooseModel(value)
        }
    }
    VomaConfirmDialog {
        id: clearDialog
        objectName: "aiClearDialog"
        text: AppLocalizations.pick("Clear this model's key and address?", "Удалить ключ и адрес этой модели?",
                                    "清除这个模型的密钥和地址？")
        cancelText: AppLocalizations.pick("Cancel", "Отмена", "取消")
        confirmText: AppLocalizations.pick("Clear", "Очистить", "清除")
        destructive: true
        onAccepted: provider.clear()
    }
}
