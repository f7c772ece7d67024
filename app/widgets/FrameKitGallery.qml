import QtQuick
import QtQuick.Layouts
import Voma

// A sample sheet of the frame's controls: a device card as a QR code, count
// badges, covers with and without a picture, the scanner's viewfinder, currency
// marks, an app bar and reorderable rows (the first one lifted).
Rectangle {
    id: root
    property bool darkTheme: false
    // A picture file for the cover with a picture (the shots make one).
    property string samplePicture
    color: VomaColors.canvas
    Binding { target: VomaColors; property: "dark"; value: root.darkTheme }

    component Heading: Text {
        textFormat: Text.PlainText
        font.family: VomaFonts.family
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: VomaColors.inkMuted
    }

    RowLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 24
        Rectangle {
            Layout.alignment: Qt.AlignTop
            color: VomaColors.card
            radius: 20
            implicitWidth: card.implicitWidth + 48
            implicitHeight: card.implicitHeight + 48
            ColumnLayout {
                id: card
                anchors.centerIn: parent
                spacing: 12
                Text {
                    Layout.alignment: Qt.AlignHCenter
                    textFormat: Text.PlainText
                    text: AppLocalizations.pick("This device", "Это устройство", "本设备")
                    font.family: VomaFonts.family
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                    color: VomaColors.ink
                }
                PayloadQr {
                    Layout.alignment: Qt.AlignHCenter
                    size: 240
                    payload: "voma-device:v1:ed25519:Qm9va2tlZXBpbmcgZGV2aWNlIGNhcmQ6IDdRbTJrWGIzSmQ5dw"
                }
                RowLayout {
                    Layout.alignment: Qt.AlignHCenter
                    spacing: 20
                    Repeater {
                        model: [0, 7, 42, 100]
                        Item {
                            required property int modelData
                            implicitWidth: 36
                            implicitHeight: 36
                            Text {
                                id: inbox
                                anchors.centerIn: parent
                                textFormat: Text.PlainText
                                text: String.fromCodePoint(0xEB6A)
                                font.family: VomaFonts.outlineIcons
                                font.pixelSize: 22
                                color: VomaColors.ink
                            }
                            VomaCountBadge { alone: false; icon: inbox; count: parent.modelData }
                        }
                    }
                    VomaCountBadge { medium: true; count: 5000 }
                }
            }
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            spacing: 16
            Heading { text: AppLocalizations.pick("Ledgers", "Книги", "账本") }
            RowLayout {
                spacing: 24
                BookCover { coverWidth: 88; bookName: "Family budget"; coverPath: root.samplePicture; badge: true }
                BookCover { coverWidth: 72; bookName: "家庭账本" }
                BookCover { coverWidth: 36; bookName: "🏠 Дом" }
                BookCover { coverWidth: 28; bookName: "Trip" }
            }
            VomaScanFrame {
                Layout.topMargin: 12
                implicitWidth: 360
                implicitHeight: 280
                Rectangle { anchors.fill: parent; z: -1; color: "#3A4A40" }
            }
        }
        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 300
            spacing: 16
            Heading { text: AppLocalizations.pick("Currency", "Валюта", "币种") }
            RowLayout {
                spacing: 10
                Repeater {
                    model: ["CNY", "USD", "EUR", "RUB", "BTC", "ETH", "USDT"]
                    CurrencyIcon { required property string modelData; currency: modelData; size: 24 }
                }
            }
            VomaAppBar {
                Layout.fillWidth: true
                title: AppLocalizations.pick("Ledger settings", "Настройки книги", "账本设置")
                backgroundColor: VomaColors.card
                leading: Component {
                    Text {
                        textFormat: Text.PlainText
                        text: String.fromCodePoint(0xEA60)
                        font.family: VomaFonts.outlineIcons
                        font.pixelSize: 24
                        color: VomaColors.ink
                    }
                }
            }
            Repeater {
                model: [AppLocalizations.pick("Today", "Сегодня", "今日"), AppLocalizations.pick("This month", "Этот месяц", "本月")]
                VomaReorderProxy {
                    id: proxy
                    required property string modelData
                    required property int index
                    Layout.fillWidth: true
                    implicitHeight: 52
                    lifted: index === 0
                    Rectangle {
                        anchors.fill: parent
                        radius: 20
                        color: VomaColors.card
                        RowLayout {
                            anchors.fill: parent
                            anchors.leftMargin: 16
                            anchors.rightMargin: 16
                            VomaDragHandle { index: proxy.index }
                            Text {
                                Layout.fillWidth: true
                                textFormat: Text.PlainText
                                text: proxy.modelData
                                font.family: VomaFonts.family
                                font.pixelSize: 15
                                color: VomaColors.ink
                            }
                            VomaListChevron {}
                        }
                    }
                }
            }
        }
        Item { Layout.fillWidth: true }
    }
}
