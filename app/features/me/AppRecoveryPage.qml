import QtQuick
import QtQuick.Controls
import Voma

// Laid over everything while the hardware-sealed app key is lost: the recovery code
// opens the app key again and a new hardware key seals it.
Rectangle {
    id: page
    objectName: "recoveryPage"
    color: VomaColors.canvas

    AppRecoveryFlow {
        id: flow
    }

    MouseArea { anchors.fill: parent }

    Flickable {
        anchors.fill: parent
        contentHeight: column.height + 48
        clip: true
        Column {
            id: column
            y: 48
            x: (parent.width - width) / 2
            width: Math.min(page.width - 48, 420)
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: String.fromCodePoint(0xEAE2)
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 36
                color: "#9A6528"
            }
            Item { width: 1; height: 16 }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: AppLocalizations.pick("Device verification changed", "Проверка на устройстве изменилась",
                                            "本机验证已变更")
                font.family: VomaFonts.family
                font.pixelSize: 22
                font.weight: Font.DemiBold
                color: VomaColors.ink
            }
            Item { width: 1; height: 12 }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: AppLocalizations.pick("Enter the recovery code to restore your data.",
                                            "Введите код восстановления, чтобы восстановить данные.",
                                            "请输入恢复码以恢复数据。")
                font.family: VomaFonts.family
                font.pixelSize: 15
                color: VomaColors.inkMuted
            }
            Item { width: 1; height: 20 }
            VomaTextField {
                id: code
                objectName: "recoveryCode"
                width: parent.width
                label: AppLocalizations.pick("Recovery code", "Код восстановления", "恢复码")
                error: flow.wrongCode
                // Shown in clear unless the user masks it, say with someone looking on;
                // capitals asked of the input method, the text itself is kept as typed.
                property bool masked: false
                echoMode: masked ? TextInput.Password : TextInput.Normal
                rightPadding: 56
                inputMethodHints: Qt.ImhPreferUppercase | Qt.ImhNoPredictiveText | Qt.ImhSensitiveData
                onAccepted: if (!flow.busy) flow.submit(text)
                VomaListIconButton {
                    objectName: "recoveryCodeMask"
                    anchors.right: parent.right
                    anchors.rightMargin: 4
                    anchors.verticalCenter: parent.verticalCenter
                    icon: code.masked ? 0xEA9A : 0xECF0
                    color: VomaColors.inkMuted
                    tooltip: code.masked ? AppLocalizations.pick("Show", "Показать", "显示")
                                         : AppLocalizations.pick("Hide", "Скрыть", "隐藏")
                    onPressed: code.masked = !code.masked
                }
            }
            Text {
                visible: flow.wrongCode
                width: parent.width
                topPadding: 6
                horizontalAlignment: Text.AlignHCenter
                textFormat: Text.PlainText
                text: AppLocalizations.pick("The recovery code is incorrect", "Код восстановления неверен", "恢复码不正确")
                font.family: VomaFonts.family
                font.pixelSize: 13
                color: VomaColors.error
            }
            Item { width: 1; height: 16 }
            TreasureButton {
                objectName: "confirmButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: AppLocalizations.pick("Confirm", "Подтвердить", "确认")
                enabled: !flow.busy
                onClicked: flow.submit(code.text)
            }
        }
    }
}
