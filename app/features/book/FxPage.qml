import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Voma

// Where the open book's exchange rates come from: automatic updates from the rate
// service or paused on the stored rates, the service with its key and status,
// and the manual rates, each of which may be dropped.
Rectangle {
    id: page
    objectName: "fxPage"
    property bool canGoBack: true
    readonly property string title: AppLocalizations.pick("Rate", "Курс", "汇率")
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas
    // Cards stand apart from what they lie on: a panel is card-coloured itself.
    readonly property color cardColor: inPanel ? VomaColors.canvas : VomaColors.card

    FxPageModel {
        id: fx
        objectName: "fxPageModel"
        localeName: AppLocalizations.localeName
        onKeyDialogWanted: storedKey => keyDialog.createObject(page.dialogHost(), { model: fx, storedKey: storedKey }).open()
        onShortMessage: text => message.show(text)
    }
    // The status is read once the page has been drawn.
    Timer {
        running: true
        interval: 0
        onTriggered: fx.loadStatus()
    }
    function dialogHost() {
        let host = page
        for (let at = page; at; at = at.parent) {
            if (at.isPageHost === true)
                host = at
        }
        return host
    }
    function openModeSheet() {
        if (!fx.pulling) modeSheet.open()
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        title: page.title
        automaticallyImplyLeading: page.canGoBack
    }
    Flickable {
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        contentHeight: content.height + 32
        clip: true
        Column {
            id: content
            x: (parent.width - width) / 2
            width: Math.min(parent.width - 32, 640)
            spacing: 12
            SourceCard {
                objectName: "fxModeCard"
                glyph: 0xF1F4
                title: AppLocalizations.pick("Rate data", "Данные курса", "汇率数据")
                value: fx.modeLabel
                subtitle: fx.dataUpdated
                onTapped: page.openModeSheet()
            }
            SourceCard {
                objectName: "fxProviderCard"
                logo: "qrc:/Voma/assets/fx/exchangerate_api.png"
                title: "ExchangeRate-API"
                value: fx.providerLabel
                valueColor: fx.providerStatus === "ok" ? "#1F8A5B" : fx.providerStatus === "error" ? "#C43C3C" : VomaColors.inkMuted
                subtitle: fx.providerSubtitle
                onTapped: fx.configureProvider()
            }
            Text {
                topPadding: 8
                leftPadding: 4
                text: AppLocalizations.pick("Manual rates", "Ручные курсы", "手动汇率")
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: VomaColors.inkMuted
            }
            Text {
                objectName: "fxNoManualRates"
                visible: fx.manualRates.length === 0
                leftPadding: 4
                text: AppLocalizations.pick("No manual rate changes", "Нет ручных изменений курса", "无手动更改汇率")
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 14
                color: VomaColors.inkMuted
            }
            Repeater {
                model: fx.manualRates
                Rectangle {
                    required property var modelData
                    objectName: "fxManual_" + modelData.code
                    width: content.width
                    height: 64
                    radius: VomaTheme.radius
                    color: page.cardColor
                    RowLayout {
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 4
                        spacing: 12
                        CurrencyIcon {
                            currency: modelData.code
                            size: 26
                        }
                        Column {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                width: parent.width
                                text: modelData.name
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.family: VomaFonts.family
                                font.pixelSize: 15
                                color: VomaColors.ink
                            }
                            Text {
                                width: parent.width
                                text: modelData.subtitle
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.family: VomaFonts.family
                                font.pixelSize: 13
                                color: VomaColors.inkMuted
                            }
                        }
                        VomaListIconButton {
                            objectName: "fxClearManual"
                            icon: 0xEB41
                            tooltip: AppLocalizations.pick("Use automatic rate", "Убрать ручной курс", "取消手动")
                            onPressed: fx.clearManual(modelData.code)
                        }
                    }
                }
            }
        }
    }

    // A card with one row: icon, title and subtitle, then the value and a chevron,
    // or a small spinner while the rates are being switched on.
    component SourceCard: Rectangle {
        id: card
        property int glyph
        // A picture in place of the icon (the rate service's logo).
        property url logo
        property string title
        property string value
        property color valueColor: VomaColors.inkMuted
        property string subtitle
        signal tapped
        width: content.width
        height: 68
        radius: VomaTheme.radius
        color: page.cardColor
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 12
            spacing: 12
            Text {
                visible: card.logo.toString() === ""
                text: String.fromCodePoint(card.glyph)
                textFormat: Text.PlainText
                font.family: VomaFonts.outlineIcons
                font.pixelSize: 24
                color: "#9A6528"
            }
            Image {
                visible: card.logo.toString() !== ""
                source: card.logo
                Layout.preferredWidth: 28
                Layout.preferredHeight: 28
                sourceSize: Qt.size(56, 56)
                smooth: true
            }
            Column {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    width: parent.width
                    text: card.title
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: VomaFonts.family
                    font.pixelSize: 15
                    color: VomaColors.ink
                }
                Text {
                    objectName: card.objectName + "Subtitle"
                    width: parent.width
                    text: card.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.family: VomaFonts.family
                    font.pixelSize: 13
                    color: VomaColors.inkMuted
                }
            }
            Text {
                objectName: card.objectName + "Value"
                visible: !fx.pulling
                text: card.value
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 13
                color: card.valueColor
            }
            VomaListChevron { visible: !fx.pulling }
            SmoothCircularProgressIndicator {
                visible: fx.pulling
                width: 18
                height: 18
                strokeWidth: 2
            }
        }
        TapHandler { onTapped: card.tapped() }
    }

    Component {
        id: keyDialog
        FxKeyDialog {}
    }

    Popup {
        id: modeSheet
        objectName: "fxModeSheet"
        parent: Overlay.overlay
        modal: true
        dim: true
        padding: 0
        width: Math.min(parent ? parent.width : 480, 560)
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? parent.height - height : 0
        height: modeRows.height + 36
        background: Rectangle {
            color: VomaColors.card
            radius: 20
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                y: 8
                width: 36
                height: 4
                radius: 2
                color: VomaColors.hairline
            }
        }
        Column {
            id: modeRows
            y: 24
            width: parent.width
            ModeRow {
                objectName: "fxModePause"
                automatic: false
                text: AppLocalizations.pick("Pause updates", "Пауза обновления", "暂停更新")
            }
            ModeRow {
                objectName: "fxModeAutomatic"
                automatic: true
                text: AppLocalizations.pick("Automatic updates", "Автообновление", "自动更新")
            }
        }
    }
    component ModeRow: Item {
        id: row
        property bool automatic
        property string text
        width: modeRows.width
        height: 52
        Text {
            x: 24
            anchors.verticalCenter: parent.verticalCenter
            text: row.text
            textFormat: Text.PlainText
            font.family: VomaFonts.family
            font.pixelSize: 16
            color: VomaColors.ink
        }
        Text {
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            visible: fx.automatic === row.automatic
            text: String.fromCodePoint(0xEA5E)
            textFormat: Text.PlainText
            font.family: VomaFonts.outlineIcons
            font.pixelSize: 20
            color: "#9A6528"
        }
        TapHandler {
            onTapped: {
                modeSheet.close()
                fx.pickMode(row.automatic)
            }
        }
    }

    ShortMessage {
        id: message
        objectName: "fxMessage"
    }
}
