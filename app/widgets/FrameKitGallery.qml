import QtQuick
import QtQuick.Layouts
import Voma

// A sample sheet of the frame's controls: a device card as a QR code, count
// badges, covers with and without a picture, and the scanner's viewfinder.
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
        Item { Layout.fillWidth: true }
    }
}
