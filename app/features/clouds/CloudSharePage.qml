import QtQuick
import QtQuick.Controls
import Voma

// A saved cloud shown for another device to add: its QR code and its text to
// copy, and the QR code sent as a picture. The code carries the creation token
// when the cloud has one, and says so.
Rectangle {
    id: page
    objectName: "cloudSharePage"
    property bool canGoBack: true
    // The saved cloud, as a map {id, name, url, pin, token, cloudId}.
    property var cloud: ({})
    readonly property bool inPanel: StackView.view !== null && StackView.view.inPanel === true
    color: inPanel ? "transparent" : VomaColors.canvas

    CloudShare {
        id: share
        objectName: "cloudShare"
        localeName: AppLocalizations.localeName
        cloud: page.cloud
        onShortMessage: text => message.show(text)
    }

    VomaAppBar {
        id: bar
        width: parent.width
        backgroundColor: "transparent"
        automaticallyImplyLeading: page.canGoBack
        title: AppLocalizations.pick("Share", "Поделиться", "分享")
    }
    Flickable {
        anchors.fill: parent
        anchors.topMargin: bar.height + 4
        contentHeight: content.height + 32
        clip: true
        Column {
            id: content
            x: (parent.width - width) / 2
            width: Math.min(parent.width - 32, 480)
            spacing: 16
            Text {
                objectName: "cloudShareTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: share.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.family: VomaFonts.family
                font.pixelSize: 22
                font.weight: Font.DemiBold
                color: VomaColors.ink
            }
            Text {
                width: parent.width
                topPadding: -12
                horizontalAlignment: Text.AlignHCenter
                text: share.host
                textFormat: Text.PlainText
                elide: Text.ElideMiddle
                font.family: VomaFonts.family
                font.pixelSize: 14
                color: VomaColors.inkMuted
            }
            Rectangle {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 264
                height: 264
                radius: 12
                color: "white"
                PayloadQr {
                    objectName: "cloudShareQr"
                    anchors.centerIn: parent
                    width: 240
                    height: 240
                    size: 240
                    payload: share.ticketText
                }
            }
            Text {
                objectName: "cloudShareExplanation"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: share.explanation
                textFormat: Text.PlainText
                font.family: VomaFonts.family
                font.pixelSize: 14
                color: VomaColors.inkMuted
            }
            TreasureButton {
                objectName: "cloudShareSend"
                width: parent.width
                enabled: !share.sending
                text: AppLocalizations.pick("Send QR code", "Отправить QR-код", "发送二维码")
                onClicked: share.send()
            }
            QuietButton {
                objectName: "cloudShareCopy"
                width: parent.width
                text: AppLocalizations.pick("Copy configuration", "Скопировать настройки", "复制配置")
                onClicked: share.copy()
                contentItem: Item {
                    implicitHeight: 22
                    Row {
                        anchors.centerIn: parent
                        spacing: 8
                        Text {
                            text: String.fromCodePoint(0xEA7A)
                            textFormat: Text.PlainText
                            font.family: VomaFonts.outlineIcons
                            font.pixelSize: 18
                            color: VomaColors.ink
                        }
                        Text {
                            text: AppLocalizations.pick("Copy configuration", "Скопировать настройки", "复制配置")
                            textFormat: Text.PlainText
                            font.family: VomaFonts.family
                            font.pixelSize: 15
                            color: VomaColors.ink
                        }
                    }
                }
                background: Rectangle {
                    radius: VomaTheme.radius
                    color: "transparent"
                    border.width: 1
                    border.color: VomaColors.hairline
                }
            }
        }
    }
    ShortMessage {
        id: message
        objectName: "cloudShareMessage"
    }
}
