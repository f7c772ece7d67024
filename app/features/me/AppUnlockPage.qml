import QtQuick
import QtQuick.Controls
import Voma

// Laid over everything while the app is locked. It asks for verification by itself
// when it appears and on every return to the foreground, until the user cancels one.
Rectangle {
    id: page
    objectName: "unlockPage"
    color: VomaColors.canvas

    AppUnlockFlow {
        id: flow
        window: page.Window.window
    }
    Component.onCompleted: flow.scheduleAsk()

    readonly property string statusText: {
        switch (flow.status) {
        case "blocked":
            return AppLocalizations.pick("Verification is locked. Unlock it with the device passcode, then open the app.",
                                         "Проверка заблокирована. Сначала введите пароль устройства, затем откройте приложение.",
                                         "验证已锁定。先用本机锁屏密码解开，再打开应用。")
        case "cooldown":
            return AppLocalizations.pick("Verification is briefly locked. Wait a moment and try again.",
                                         "Проверка временно заблокирована. Подождите и попробуйте снова.",
                                         "系统暂时锁住了验证。等一会儿再试。")
        case "unavailable":
            return AppLocalizations.pick("This device has no system authentication",
                                         "На устройстве нет системной аутентификации", "这台设备没有可用的系统认证")
        case "sensor":
            return AppLocalizations.pick("Fingerprint is unavailable right now. Open the lid and try again.",
                                         "Отпечаток сейчас недоступен. Откройте крышку и попробуйте снова.",
                                         "指纹暂时不可用。请打开盖子后再试。")
        default:
            return AppLocalizations.pick("Verify identity", "Подтверждение личности", "验证身份")
        }
    }

    // Nothing beneath the page takes a tap.
    MouseArea { anchors.fill: parent }

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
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
            text: page.statusText
            font.family: VomaFonts.family
            font.pixelSize: 16
            color: VomaColors.ink
        }
        Item { width: 1; height: 20 }
        TreasureButton {
            objectName: "unlockButton"
            anchors.horizontalCenter: parent.horizontalCenter
            text: AppLocalizations.pick("Unlock", "Открыть", "解锁")
            enabled: !flow.busy
            onClicked: flow.unlock()
        }
    }
}
