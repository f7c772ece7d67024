import QtQuick
import Voma

// The book finished moving to a cloud: one alert, closed by its button.
GateAlert {
    objectName: "completionVeil"
    readonly property string cloud: VomaScope.completionCloudLabel.length > 0
                                    ? VomaScope.completionCloudLabel
                                    : AppLocalizations.pick("Private cloud", "Частное облако", "私有云")
    readonly property string name: VomaScope.completionBookName
    Column {
        width: parent.width
        spacing: 16
        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: String.fromCodePoint(0xEA67)
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 40
            color: "#1F8A5B"
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: AppLocalizations.pick("Switched to cloud", "Переход в облако завершён", "已切换到云端")
            font.family: VomaFonts.family
            font.pixelSize: 20
            font.weight: Font.DemiBold
            color: VomaColors.ink
        }
        Text {
            objectName: "completionText"
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: AppLocalizations.pick("“" + name + "” has been successfully synced to " + cloud + ".",
                                        "«" + name + "» успешно синхронизирована с облаком «" + cloud + "».",
                                        "「" + name + "」已成功同步至（" + cloud + "）。")
            font.family: VomaFonts.family
            font.pixelSize: 15
            color: VomaColors.inkMuted
        }
        TreasureButton {
            objectName: "completionSave"
            anchors.right: parent.right
            text: AppLocalizations.pick("Save", "Готово", "完成")
            onClicked: VomaScope.dismissBookUploadCompletion()
        }
    }
}
