import QtQuick
import Qt5Compat.GraphicalEffects
import Voma

// Over the pages while a book opens: the pages blurred and tinted, a ring and
// "Loading" with the percentage once a total is known. With keep-awake on (the
// first pull after joining) a hint asks the user to stay and the screen stays awake.
Item {
    id: veil
    objectName: "openingVeil"
    property Item backdrop: null
    readonly property var pair: VomaScope.openingProgress
    readonly property int percent: pair.length === 2 ? ShellRules.openingPercent(pair[0], pair[1]) : -1
    readonly property bool keepAwake: VomaScope.openingKeepAwake

    ScreenWakeHold {
        active: veil.keepAwake
    }

    // Every pointer event stops here.
    MouseArea { anchors.fill: parent; hoverEnabled: true }

    GaussianBlur {
        anchors.fill: parent
        visible: veil.backdrop !== null
        source: ShaderEffectSource { sourceItem: veil.backdrop; live: true }
        deviation: 22
        radius: 44
        samples: 89
    }
    Rectangle {
        anchors.fill: parent
        color: Qt.rgba(VomaColors.canvas.r, VomaColors.canvas.g, VomaColors.canvas.b, 0.35)
    }

    Column {
        anchors.centerIn: parent
        width: parent.width - 64
        SmoothCircularProgressIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 72
            strokeWidth: 3.5
            color: "#9A6528"
            trackColor: VomaColors.hairline
            targetValue: veil.percent >= 0 ? veil.percent / 100 : null
        }
        Item { width: 1; height: 16 }
        ProgressText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: {
                const loading = AppLocalizations.pick("Loading", "Загрузка", "载入中")
                return veil.percent >= 0 ? loading + " " + veil.percent + "%" : loading
            }
            font: Qt.font({ family: VomaFonts.family, pixelSize: 16, weight: Font.Medium })
        }
        Item { width: 1; height: 8; visible: veil.keepAwake }
        Text {
            visible: veil.keepAwake
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: AppLocalizations.pick("Please stay in the app so loading is not interrupted",
                                        "Не закрывайте приложение, пока идёт загрузка", "请不要离开应用，以免中断载入")
            font.family: VomaFonts.family
            font.pixelSize: 14
            color: VomaColors.inkMuted
        }
    }
}
