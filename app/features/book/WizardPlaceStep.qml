import QtQuick
import Voma

// Step 4: where the ledger lives, on this device or on a saved private cloud
// that can hold new ledgers.
Column {
    id: body
    property var wizard
    property Item host
    spacing: 12

    WizardCard {
        objectName: "wizardPlace-local"
        width: body.width
        iconKey: "folder"
        iconColor: VomaColors.accentInk
        title: AppLocalizations.pick("On this device", "На устройстве", "本地账本")
        description: AppLocalizations.pick("Stays on this device. No sync.", "Только на этом устройстве, без синхронизации.",
                                           "只留在这台设备，不同步。")
        selected: body.wizard && body.wizard.cloudId === ""
        onTapped: body.wizard.chooseCloud("")
    }
    Text {
        textFormat: Text.PlainText
        text: AppLocalizations.pick("Private cloud", "Частное облако", "私有云")
        font.family: VomaFonts.family
        font.pixelSize: 15
        font.weight: Font.DemiBold
        color: VomaColors.ink
    }
    Repeater {
        model: body.wizard ? body.wizard.clouds : []
        WizardCard {
            required property var modelData
            objectName: "wizardPlace-" + modelData.id
            width: body.width
            iconKey: "cloud"
            iconColor: VomaColors.accentInk
            title: modelData.title
            description: modelData.host
            selected: body.wizard.cloudId === modelData.id
            onTapped: body.wizard.chooseCloud(modelData.id)
        }
    }
    Text {
        visible: body.wizard && body.wizard.clouds.length === 0
        textFormat: Text.PlainText
        text: AppLocalizations.pick("No private clouds yet", "Частных облаков пока нет", "还没有私有云")
        font.family: VomaFonts.family
        font.pixelSize: 14
        color: VomaColors.inkMuted
    }
    // A cloud scanned from another device's QR code; chosen only when it can hold new ledgers.
    WizardCard {
        objectName: "wizardPlace-scan"
        width: body.width
        iconKey: "cloud"
        iconColor: VomaColors.accentInk
        title: AppLocalizations.pick("Scan to add", "Добавить по QR", "扫码添加")
        onTapped: PageNav.openPanelPage(body, Qt.createComponent("qrc:/Voma/features/clouds/CloudScanPage.qml"),
                                        { canGoBack: true }).then(cloud => {
            if (cloud && body.wizard && String(cloud.token || "").trim() !== "") body.wizard.chooseCloud(cloud.id)
        })
    }
}
